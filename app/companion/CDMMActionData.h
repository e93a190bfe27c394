#pragma once
// The older companion animations' records (store "MWZiruDaziModel"): CDMMActionData is one picture
// sequence ("action") for a body part, CDMMStamp the single row of the list's version stamps. Built-in
// actions (ids -1 to -6, pictures in the bundle) are made by init(); server actions (ids above 0) come as
// zips "mm<ID>.zip" in the ZiruDazi folder and are usable only while the zip's MD5 matches the record.
//
// `imageNames` is kept as a JSON array of names in a text attribute.
//
// Thread contract: used only on the thread of its context (see ActiveRecord); the class operations use
// the calling thread's context.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDEntityFields.h"
#include "app/foundation/NSManagedObject+ActiveRecord.h"

class CDMMActionData : public ActiveRecord<CDMMActionData> {
public:
    static constexpr const char* kEntityName = "CDMMActionData";
    static constexpr const char* kNeedDownloadNotification = "MWZiruDaziNeedDownloadNotification";
    // Body parts (position).
    static constexpr int32_t kNone = 0, kBraid = 1, kHead = 2, kLeg = 4, kBelly = 8;

    CD_INTEGER_FIELD(duration, setDuration)
    CD_STRING_FIELD(md5, setMd5)
    CD_INTEGER_FIELD(position, setPosition)
    CD_INTEGER_FIELD(theID, setTheID)
    CD_STRING_FIELD(url, setUrl)
    CD_INTEGER_FIELD(type, setType)
    CD_INTEGER_FIELD(size, setSize)
    std::vector<std::string> imageNames();
    void setImageNames(const std::vector<std::string>& names);

    // The last row with the id, or null.
    static std::shared_ptr<CDMMActionData> actionWithID(int32_t theID);
    static std::shared_ptr<CDMMActionData> welcomeAction() { return actionWithID(-1); }
    static std::shared_ptr<CDMMActionData> eyeAction() { return actionWithID(-3); }
    // The usable rows of a body part, in fetch order.
    static std::vector<std::shared_ptr<CDMMActionData>> actionsWithPosition(int32_t position);
    // One of them chosen uniformly (core::Random), or null.
    static std::shared_ptr<CDMMActionData> randomActionWithPosition(int32_t position);
    static std::vector<std::shared_ptr<CDMMActionData>> allServerActions();
    // Server actions whose zip is missing or whose MD5 differs from the record.
    static std::vector<std::shared_ptr<CDMMActionData>> needDownloadActions();
    // Their sizes in megabytes.
    static double needDownloadTotalSize();
    // Posts kNeedDownloadNotification when some action needs a download.
    static void checkFiles();
    // Creates the built-in actions that have no row yet, then saves.
    static void init();

    // Built-in: always; server: the zip's lower-case MD5 equals `md5`.
    bool canUse();
    std::string zipPath();
    static std::string unzipPath();
    // Unpacks zipPath() into unzipPath() with MWZipUnpacker, which refuses the whole archive (writing
    // nothing) when an entry could leave the folder. When that worked and the zip brought an "info.plist"
    // that is a dictionary, duration ("duration"), imageNames ("names") and position ("position") are taken
    // from it; a member that is missing or of another kind clears the attribute. Answers whether the
    // unpack worked. The caller saves the context.
    bool unzipFile();
    // unzipFile() for every server action.
    static void unzipAllServerFiles();
    // The existing picture files of the action, in order (type 0 from the bundle, type 1 from the ZiruDazi
    // folder; other types none).
    std::vector<std::string> imagePaths();
};

class CDMMStamp : public ActiveRecord<CDMMStamp> {
public:
    static constexpr const char* kEntityName = "CDMMStamp";

    CD_INTEGER_FIELD(oldStamp, setOldStamp)
    CD_INTEGER_FIELD(newStamp, setNewStamp)
    CD_BOOL_FIELD(fixFlag, setFixFlag)

    // The row, made with both stamps 0 when there is none. Each operation below saves.
    static std::shared_ptr<CDMMStamp> theEntity();
    static void setNewStampValue(uint32_t stamp);
    static void setNoNeedDownload();
    static void setNeedFixFlag();
};
