#include "app/community/Relay.h"

#include <map>

#include "platform/core/ThreadChecker.h"

namespace {

std::map<std::string, Relay::Sharer>& relaySharers() {
    static auto* table = new std::map<std::string, Relay::Sharer>();
    return *table;
}

std::weak_ptr<ui::ViewController>& relayRootSlot() {
    static auto* slot = new std::weak_ptr<ui::ViewController>();
    return *slot;
}

} // namespace

RelayItem RelayItem::itemWithText(std::string text) {
    RelayItem item;
    item.shareType = kText;
    item.text = std::move(text);
    return item;
}

RelayItem RelayItem::itemWithImage(std::string imageName, std::string title) {
    RelayItem item;
    item.shareType = kImage;
    item.imageName = std::move(imageName);
    item.title = std::move(title);
    return item;
}

RelayItem RelayItem::itemWithMusicURL(std::string musicURL, std::string title, std::string author,
                                      std::string text) {
    RelayItem item;
    item.shareType = kMusic;
    item.musicURL = std::move(musicURL);
    item.title = std::move(title);
    item.author = std::move(author);
    item.text = std::move(text);
    return item;
}

void Relay::registerSharer(const std::string& className, Sharer sharer) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (sharer) {
        relaySharers()[className] = std::move(sharer);
    } else {
        relaySharers().erase(className);
    }
}

bool Relay::shareItem(const std::string& className, const RelayItem& item) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto it = relaySharers().find(className);
    if (it == relaySharers().end()) {
        return false;
    }
    // Copied: a sharer may re-register while it runs.
    Sharer sharer = it->second;
    sharer(item);
    return true;
}

void Relay::setRootViewController(const std::shared_ptr<ui::ViewController>& screen) {
    STORYAPP_DCHECK_MAIN_THREAD();
    relayRootSlot() = screen;
}

std::shared_ptr<ui::ViewController> Relay::rootViewController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return relayRootSlot().lock();
}
