// The models of the entities that other subsystems own: declared here so that every store opens with
// its tables from the first launch on. An owner completes its entities by adding attributes in its
// model's builder below (or with GWStore::registerModel before GWStore::init); until it attaches a class
// with objectClass<T>(), objects are plain store::ManagedObject. The models whose entity classes live on a
// higher floor (the companion character's, the contest cache) are registered from there through
// GWStore::subsystemModels().
#include "app/foundation/CDPhoto.h"
#include "app/foundation/GWStore.h"

namespace {

using store::AttributeType;

// The home banners of the last check-in answer (and nothing else: link records of pushes and activity
// pages are never stored).
void declareBanner(store::Model& m) {
    m.entity("MWHomeBannerData")
        .attribute("bannerID", AttributeType::Integer64)
        .attribute("imageURL", AttributeType::String)
        .attribute("openURL", AttributeType::String)
        .attribute("webTitle", AttributeType::String)
        .attribute("beginTime", AttributeType::Double)
        .attribute("endTime", AttributeType::Double)
        .attribute("orderID", AttributeType::Integer64)
        .attribute("theType", AttributeType::Integer64);
}

// The signed-in user's photo wall.
void declarePhotoWall(store::Model& m) {
    m.entity("CDPhoto")
        .attribute("photoID", AttributeType::Integer64)
        .attribute("imageURL", AttributeType::String)
        .attribute("iconURL", AttributeType::String)
        .attribute("index", AttributeType::Integer64)
        .attribute("isDefault", AttributeType::Boolean)
        .attribute("isInlegal", AttributeType::Boolean)
        .objectClass<CDPhoto>();
}

// Per-story play counts and recommendation records waiting for the statistics servant.
void declareStatModel(store::Model& m) {
    m.entity("MWStatStoryPlayedCount")
        .attribute("storyID", AttributeType::Integer64)
        .attribute("playedCount", AttributeType::Integer64);
    m.entity("MWRecommModel")
        .attribute("storyID", AttributeType::Integer64)
        .attribute("statType", AttributeType::Integer64)
        .attribute("dIntegrity", AttributeType::Integer64);
}

// Queued behaviour records of the older statistics channel.
void declareStatistics(store::Model& m) {
    m.entity("MWStatisticsRecord")
        .attribute("eventID", AttributeType::Integer64)
        .attribute("targetID", AttributeType::Integer64)
        .attribute("message", AttributeType::String)
        .attribute("timeStamp", AttributeType::Date);
}

} // namespace

void registerOtherSubsystemModels() {
    GWStore::registerModel("MWBannerModel", declareBanner);
    GWStore::registerModel("MWPhotoWallModel", declarePhotoWall);
    GWStore::registerModel("MWStatModel", declareStatModel);
    GWStore::registerModel("MWStatistics", declareStatistics);
}
