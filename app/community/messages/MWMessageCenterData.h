#pragma once
// MWMessageCenterData: one message of the message centre (a comment or reply to the user, or a system
// notice), and the per-user cache file of the message list that the poller writes and the message page
// reads.
//
//   auto list = MWMessageCenterData::readCache(userId);        // empty when there is no usable file
//   MWMessageCenterData::writeCache(userId, list, total);      // atomically, XML property list
//
// Cache file: Documents/cacheFolder/messageCache/<user id>message.plist, a dictionary {"total", "count",
// "0" ... "count-1"}, each entry with the ten wire keys. The user id names a file, so it must be decimal
// digits only; any other id has no cache file (reads give nothing, writes write nothing).
//
// Thread contract: main thread (numLineOfText measures text with the UI fonts); the cache functions keep
// no state and may be called from any thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/ui/Geometry.h"

class MWMessageCenterData {
public:
    // Kinds of message ("type").
    static constexpr int32_t kTypeComment = 1;
    static constexpr int32_t kTypeSystem = 2;

    int32_t msgid = 0;
    core::Json type; // as the reply carried it (number or string); read through typeValue()
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> icon;
    uint32_t msgctime = 0;
    int32_t storyid = 0;
    int32_t replyid = 0;
    int32_t newreplyid = 0;
    int32_t senduser = 0;

    // The integer value of `type`: a number saturated to 32 bits, a string by its leading digits, else 0.
    int32_t typeValue() const;

    // Lines of `text` in the system font 14 within 260 x 480 points; 0 (textRect untouched) when there is
    // no text. Stores the measured size in textRect.
    int numLineOfText();
    ui::Size textRect() const { return textRect_; }

    // One message from a reply or cache dictionary: typed reads, a missing or wrong-typed value reads as 0
    // or no value (numbers beyond 32 bits saturate).
    static std::shared_ptr<MWMessageCenterData> fromDictionary(const core::Json& entry);
    // The dictionary form with the ten keys (missing strings and a null type left out).
    core::Json dictionary() const;

    // Keyed archive under the same ten keys: numbers as integers, the rest as objects. initWithCoder
    // replaces every field (textRect included); a missing or wrong-typed value reads as 0 or no value.
    core::Json encodeWithCoder() const;
    void initWithCoder(const core::Json& coder);
    // The archive as bytes (a binary property list of the keyed dictionary under a class marker).
    core::Result<std::string> archivedData() const;
    // Nothing for bytes that are not an archive of a message.
    static std::shared_ptr<MWMessageCenterData> unarchive(std::string_view bytes);

    // The cache file of a user id; nothing when the id is not decimal digits.
    static std::optional<std::string> cachePath(const std::string& userId);
    struct Cache {
        std::vector<std::shared_ptr<MWMessageCenterData>> messages;
        int32_t total = 0;
        int32_t count = 0;
    };
    // The cached list; empty when the file is missing, unreadable, not a dictionary or its "count" is below
    // 1. Entries "0" ... "count-1" that are missing or not dictionaries read as empty messages, and no more
    // entries are read than the file holds members.
    static Cache readCache(const std::string& userId);
    // Writes {"total", "count", "0"...} atomically (temporary file, rename), creating the folder; false
    // when the id is not usable or the write failed (the old file then stays whole).
    static bool writeCache(const std::string& userId,
                           const std::vector<std::shared_ptr<MWMessageCenterData>>& list, int32_t total);
    static bool removeCache(const std::string& userId);

private:
    ui::Size textRect_;
};
