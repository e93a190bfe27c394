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

// An item of one kind with its title; each factory adds what its kind carries.
RelayItem relayItemOfType(int shareType, std::string title) {
    RelayItem item;
    item.shareType = shareType;
    item.title = std::move(title);
    return item;
}

// A string member of a JSON object; "" when it is missing or not a string.
std::string relayStringMember(const core::Json& object, const std::string& key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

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

RelayItem RelayItem::itemWithText(std::string text) {
    RelayItem item = relayItemOfType(kText, {});
    item.text = std::move(text);
    return item;
}

RelayItem RelayItem::itemWithImage(std::string imageName, std::string title) {
    RelayItem item = relayItemOfType(kImage, std::move(title));
    item.imageName = std::move(imageName);
    return item;
}

RelayItem RelayItem::itemWithImage(ui::ImagePtr image, std::string title) {
    RelayItem item = relayItemOfType(kImage, std::move(title));
    item.image = std::move(image);
    return item;
}

RelayItem RelayItem::itemWithURL(std::string url, std::string title) {
    RelayItem item = relayItemOfType(kLink, std::move(title));
    item.URL = std::move(url);
    return item;
}

RelayItem RelayItem::itemWithFile(std::string data, std::string filename, std::string mimeType,
                                  std::string title) {
    RelayItem item = relayItemOfType(kFile, std::move(title));
    item.data = std::move(data);
    item.filename = std::move(filename);
    item.mimeType = std::move(mimeType);
    return item;
}

RelayItem RelayItem::itemWithMusicURL(std::string musicURL, std::string title, std::string author,
                                      std::string text) {
    RelayItem item = relayItemOfType(kMusic, std::move(title));
    item.URL = musicURL;
    item.musicURL = std::move(musicURL);
    item.author = std::move(author);
    item.text = std::move(text);
    return item;
}

core::Json RelayItem::dictionaryRepresentation() const {
    core::Json out = core::Json::object();
    out["shareType"] = shareType;
    if (custom.is_object()) out["custom"] = custom;
    if (!URL.empty()) out["URL"] = URL;
    if (!title.empty()) out["title"] = title;
    if (!text.empty()) out["text"] = text;
    if (!tags.empty()) out["tags"] = tags;
    return out;
}

RelayItem RelayItem::itemFromDictionary(const core::Json& dictionary) {
    RelayItem item;
    item.shareType = 0;
    if (!dictionary.is_object()) return item;
    if (auto it = dictionary.find("shareType"); it != dictionary.end() && it->is_number_integer()) {
        const auto value = it->get<int64_t>();
        item.shareType = value >= 0 && value <= kMusic ? static_cast<int>(value) : 0;
    }
    item.URL = relayStringMember(dictionary, "URL");
    item.title = relayStringMember(dictionary, "title");
    item.text = relayStringMember(dictionary, "text");
    item.tags = relayStringMember(dictionary, "tags");
    if (auto it = dictionary.find("custom"); it != dictionary.end() && it->is_object()) item.custom = *it;
    return item;
}

void RelayItem::setCustomValue(const std::string& value, const std::string& key) {
    if (!custom.is_object()) custom = core::Json::object();
    if (value.empty()) {
        custom.erase(key);
    } else {
        custom[key] = value;
    }
}

std::string RelayItem::customValueForKey(const std::string& key) const {
    return custom.is_object() ? relayStringMember(custom, key) : std::string();
}

bool RelayItem::hasCustomValue(const std::string& key) const {
    return custom.is_object() && custom.contains(key);
}

bool RelayItem::customBoolForSwitchKey(const std::string& key) const {
    return customValueForKey(key) == "1";
}

ui::ImagePtr RelayItem::picture() const {
    if (image) return image;
    if (!imageName.empty() && ui::Image::existsNamed(imageName)) return ui::Image::named(imageName);
    return nullptr;
}

bool RelayItem::validateItem() const {
    switch (shareType) {
    case kLink:
        return !URL.empty();
    case kText:
        return !text.empty();
    case kImage:
        return picture() != nullptr;
    case kFile:
        return !data.empty();
    default:
        return false;
    }
}
