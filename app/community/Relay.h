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

#include "platform/core/Json.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

struct RelayItem {
    // shareType values; an item made empty is undefined (no kind passes validateItem).
    static constexpr int kUndefined = 0;
    static constexpr int kLink = 1;
    static constexpr int kText = 2;
    static constexpr int kImage = 3;
    static constexpr int kFile = 4;
    static constexpr int kMusic = 5;

    int shareType = kUndefined;
    std::string title;
    std::string text;
    // The link, the picture address or the music address, by kind.
    std::string URL;
    // A bundle picture by name; `image` (when set) wins.
    std::string imageName;
    // The music address of a music item (also kept in URL).
    std::string musicURL;
    std::string author;
    ui::ImagePtr image;
    std::string tags;
    std::string data; // file contents of a file item
    std::string mimeType;
    std::string filename;
    // Per-share values the sharers and forms keep on the item ("status", ...): a JSON object once written.
    core::Json custom;

    static RelayItem itemWithText(std::string text);
    static RelayItem itemWithImage(std::string imageName, std::string title);
    static RelayItem itemWithImage(ui::ImagePtr image, std::string title);
    static RelayItem itemWithURL(std::string url, std::string title = {});
    static RelayItem itemWithFile(std::string data, std::string filename, std::string mimeType,
                                  std::string title);
    static RelayItem itemWithMusicURL(std::string musicURL, std::string title, std::string author,
                                      std::string text);
    // The kit's offline form: "shareType", "custom", "URL", "title", "text", "tags", each only when set;
    // the author, pictures and data are not kept.
    core::Json dictionaryRepresentation() const;
    static RelayItem itemFromDictionary(const core::Json& dictionary);

    // An empty value removes the key.
    void setCustomValue(const std::string& value, const std::string& key);
    std::string customValueForKey(const std::string& key) const;
    bool hasCustomValue(const std::string& key) const;
    // True when the stored value is the text "1".
    bool customBoolForSwitchKey(const std::string& key) const;

    // The picture of an image item: `image`, else the bundle picture `imageName`, else null.
    ui::ImagePtr picture() const;
    // Whether the field that the kind requires is present (types 1 to 4; nothing else passes).
    bool validateItem() const;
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
