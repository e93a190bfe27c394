// The app's data models, one per model file. An entity's class (its typed accessors) is attached with
// objectClass<T>() where the class exists; until then its objects are plain store::ManagedObject.
// Models of other subsystems are declared here as their entities are built.
#include "app/foundation/CDFolder.h"
#include "app/foundation/CDHomeData.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/GWStore.h"

// The entities of other subsystems (GWStoreModelsOther.cpp).
void registerOtherSubsystemModels();

namespace {

using store::AttributeType;
using store::DeleteRule;

// The local library (stories in folders) and the recordings.
void declareLocalStorys(store::Model& m) {
    // CDStory and CDFolder are linked many-to-many. Each side names the other's relationship as
    // its inverse, so "folders" here and "storys" below must be renamed together. Nullify on both
    // sides means that deleting a folder only unlinks its stories, and deleting a story leaves its
    // folders. In the compound index, rows with equal playCounts lie in storyID order, so stories
    // 7 and 9, both played 3 times, keep a fixed sequence from page to page.
    m.entity("CDStory")
        .attribute("storyID", AttributeType::Integer64)
        .attribute("name", AttributeType::String)
        .attribute("domain", AttributeType::String)
        .attribute("timeLength", AttributeType::String)
        .attribute("speakerName", AttributeType::String)
        .attribute("updateTime", AttributeType::Integer64)
        .attribute("spic", AttributeType::String)
        .attribute("bpic", AttributeType::String)
        .attribute("hstory", AttributeType::String)
        .attribute("lstory", AttributeType::String)
        .attribute("picversion", AttributeType::Integer32)
        .attribute("orderby", AttributeType::Integer32)
        .attribute("categoryName", AttributeType::String)
        .attribute("albumid", AttributeType::Integer64)
        .attribute("encrypt", AttributeType::Integer16)
        .attribute("lrcVer", AttributeType::Integer32)
        .attribute("lrcaddress", AttributeType::String)
        .attribute("isVideo", AttributeType::Boolean)
        .attribute("ageBegin", AttributeType::Integer32)
        .attribute("ageEnd", AttributeType::Integer32)
        .attribute("downloadStamp", AttributeType::Double)
        .attribute("playCounts", AttributeType::Integer32)
        .attribute("isUpdate", AttributeType::Integer16)
        .attribute("storyUpdateTime", AttributeType::Integer64)
        .attribute("foldersTimeStamp", AttributeType::Binary)
        .toMany("folders", "CDFolder", "storys", DeleteRule::Nullify)
        .index("storyID")
        // The local stories screen's three orders read a page by walking these (MWLocalStoryPager).
        .index("downloadStamp")
        .index("albumid")
        .compoundIndex({"playCounts", "storyID"})
        .objectClass<CDStory>();
    // The other end of the link: a story can sit in several folders at once, and a folder's list
    // has no stored order, as this is toMany and not orderedToMany.
    m.entity("CDFolder")
        .attribute("folderID", AttributeType::Integer32)
        .attribute("folderType", AttributeType::Integer16)
        .attribute("innerType", AttributeType::Integer16)
        .attribute("name", AttributeType::String)
        .attribute("createDate", AttributeType::Date)
        .toMany("storys", "CDStory", "folders", DeleteRule::Nullify)
        .objectClass<CDFolder>();
    // Bound by reference because the loops below go on adding attributes to the entity inside the
    // model; a copy would take them and leave the model's entity without them.
    auto& record = m.entity("CDRecord").objectClass<CDRecord>();
    // The upload fields come in audio and pic pairs, split here by type: host_port, csum and
    // fileID are text, url_date is a date, uploadState a number and offset a 64-bit integer.
    for (const char* text :
         {"display_name", "audio_path", "icon_path", "pic_path", "audio_fileName", "pic_fileName",
          "pcm_fileName", "localShareAudioUrl", "localShareWebUrl", "audioUrl", "reviewNote",
          "upload_audio_host_port", "upload_pic_host_port", "upload_audio_csum", "upload_pic_csum",
          "upload_audio_fileID", "upload_pic_fileID", "upload_GWService_ID"})
        record.attribute(text, AttributeType::String);
    for (const char* date :
         {"create_ts", "update_ts", "upload_audio_url_date", "upload_pic_url_date", "server_update_ts"})
        record.attribute(date, AttributeType::Date);
    // audio_hasShared and localCached are stored as 32-bit integers, unlike hasConvertMp3 and
    // isModifyImage below, which are Boolean.
    for (const char* number : {"uploadState", "audio_hasShared", "verifyType", "praiseCount", "listenCount",
                               "shareCount", "commentCount", "storedGameID", "localCached",
                               "upload_audio_uploadState", "upload_pic_uploadState"})
        record.attribute(number, AttributeType::Integer32);
    record.attribute("audio_duration", AttributeType::Double)
        .attribute("hasConvertMp3", AttributeType::Boolean)
        .attribute("isModifyImage", AttributeType::Boolean)
        .attribute("upload_audio_offset", AttributeType::Integer64)
        .attribute("upload_pic_offset", AttributeType::Integer64);
}

// The cached home entries and each age plan's ordered category list.
void declareHomeAndCategory(store::Model& m) {
    // A flat entity with no relationships. updateDate is kept as text while pullTime is a real
    // date, so the two can't be compared directly.
    m.entity("CDHomeData")
        .attribute("homeID", AttributeType::Integer64)
        .attribute("homeName", AttributeType::String)
        .attribute("type", AttributeType::String)
        .attribute("describe", AttributeType::String)
        .attribute("iconURL", AttributeType::String)
        .attribute("updateDate", AttributeType::String)
        .attribute("runurl", AttributeType::String)
        .attribute("onOff", AttributeType::Boolean)
        .attribute("picVersion", AttributeType::Integer32)
        .attribute("index", AttributeType::Integer32)
        .attribute("pullTime", AttributeType::Date)
        .objectClass<CDHomeData>();
    // The "ages" side is unordered; a category's position is held only by CDAgeData's "categorys".
    m.entity("CDCategoryData")
        .attribute("categoryID", AttributeType::Integer64)
        .attribute("categoryName", AttributeType::String)
        .attribute("iconURL", AttributeType::String)
        .attribute("picVersion", AttributeType::Integer32)
        .attribute("isVideo", AttributeType::Boolean)
        .attribute("updateTime", AttributeType::Integer64)
        .toMany("ages", "CDAgeData", "categorys", DeleteRule::Nullify)
        .objectClass<CDCategoryData>();
    // The order belongs to each age's own list, so one category can stand first for one age and
    // third for another. Deleting an age leaves its categories in place.
    m.entity("CDAgeData")
        .attribute("ageID", AttributeType::Integer64)
        .attribute("pullDate", AttributeType::Date)
        .orderedToMany("categorys", "CDCategoryData", "ages", DeleteRule::Nullify)
        .objectClass<CDAgeData>();
}

} // namespace

// The keys must equal the model file names the stores are registered with, since a store finds its
// builder by that name. They also form the database file names: "CDLocalStorys" gives
// CDLocalStorys_DB.sqlite.
void GWStore::registerBuiltInModels() {
    registerModel("CDLocalStorys", declareLocalStorys);
    registerModel("MWHomeAndCategoryDB", declareHomeAndCategory);
    registerOtherSubsystemModels();
}

// Returns a reference so that the caller can assign the function in place. It is empty until then,
// and calling an empty std::function throws, so test it first. The object is made on first call,
// whatever the order of static initialisation, and is never deleted, so it stays usable during
// exit. Assignment takes no lock, which is why it belongs before any store is used.
std::function<void()>& GWStore::subsystemModels() {
    // Set once at launch and kept for the whole run (resetRegistry() leaves it).
    static auto* registrar = new std::function<void()>();
    return *registrar;
}
