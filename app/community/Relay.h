#pragma once
// RelayItem and Relay: what the Weibo sharers are handed, and how callers reach a sharer. Callers name the
// sharer class ("RelaySina", "RelayTencent") and hand it an item; each sharer registers itself under its
// name. Naming a sharer that is not registered does nothing (the share simply does not happen).
//
//   RelayItem item = RelayItem::itemWithText("…");
//   item.URL = pictureAddress; item.shareType = RelayItem::kImage;
//   Relay::shareItem("RelaySina", item);
//
// The sharers present their views from the root screen set here (not retained).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

struct RelayItem {
    // shareType values.
    static constexpr int kLink = 1;
    static constexpr int kText = 2;
    static constexpr int kImage = 3;
    static constexpr int kFile = 4;
    static constexpr int kMusic = 5;

    int shareType = kText;
    std::string title;
    std::string text;
    std::string URL;
    std::string imageName;
    std::string musicURL;
    std::string author;

    static RelayItem itemWithText(std::string text);
    static RelayItem itemWithImage(std::string imageName, std::string title);
    static RelayItem itemWithMusicURL(std::string musicURL, std::string title, std::string author,
                                      std::string text);
};

class Relay {
public:
    using Sharer = std::function<void(const RelayItem&)>;
    Relay() = delete;

    // Registers (or, with an empty function, removes) the sharer of a class name.
    static void registerSharer(const std::string& className, Sharer sharer);
    // Hands the item to the named sharer; false when none is registered under that name.
    static bool shareItem(const std::string& className, const RelayItem& item);

    static void setRootViewController(const std::shared_ptr<ui::ViewController>& screen);
    static std::shared_ptr<ui::ViewController> rootViewController();
};
