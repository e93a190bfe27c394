/*
 * Builds the schema of the contest cache in one pass over the model it is handed. Two owner chains
 * end in shared records: a rank list holds rank classes, which link records, and a page links
 * records directly; contests hang from a list of their own. Each relationship names its inverse on
 * the other entity, so the two declarations have to change together. Attribute names are plain
 * strings that callers repeat when they read or set values.
 */
#include "app/contest/BGVCacheModel.h"

using store::AttributeType;
using store::DeleteRule;

namespace {

// The attributes of an owner of one page of members: the members' ids in list order ("sort"), and the
// page's stamp and total as the server sent them.
store::EntityDescription& withPageAttributes(store::EntityDescription& entity) {
    // Returns the entity it was given, so the caller can go on chaining relationships and indexes
    // after these three.
    return entity.attribute("sort", AttributeType::String)
        .attribute("stamp", AttributeType::Integer64)
        .attribute("total", AttributeType::Integer64);
}

} // namespace

void declareVideRadurCacheModel(store::Model& m) {
    // Whole numbers are all 64-bit, as unsigned counters such as 4000000000 don't fit a signed
    // 32-bit value.
    const auto I = AttributeType::Integer64;
    const auto S = AttributeType::String;
    // Both links are to-many because owners share a record: classes holding 5, 9 and 9, 7 need
    // three rows, not four. Nullify only unlinks a deleted owner, so a record that another owner
    // still links stays.
    m.entity("BGVCDRecord")
        .attribute("recordID", I)
        .attribute("recordName", S)
        .attribute("duration", I)
        .attribute("audioUrl", S)
        .attribute("picUrl", S)
        .attribute("iconPicUrl", S)
        .attribute("basepicurl", S)
        .attribute("zoompicurl", S)
        .attribute("author", S)
        .attribute("authorID", I)
        .attribute("userName", S)
        .attribute("babyName", S)
        .attribute("babyAge", I)
        .attribute("babyGender", I)
        .attribute("perPraiseCount", I)
        .attribute("perPlayCount", I)
        .attribute("recordTotalCount", I)
        .attribute("verifyType", I)
        .attribute("reviewNote", S)
        .attribute("audioCreateTime", I)
        .attribute("gameCount", I)
        .attribute("gamePraise", I)
        .attribute("shareCount", I)
        .attribute("shareURL", S)
        .attribute("commentCount", I)
        .attribute("userDistrict", S)
        .attribute("userFigure", S)
        .attribute("userPhotos", AttributeType::Transformable)
        .attribute("onLineDate", I)
        .attribute("summary", S)
        .toMany("rankInfos", "BGVCDRankInfo", "theRecords", DeleteRule::Nullify)
        .toMany("ranks", "BGVCDRank", "theRecords", DeleteRule::Nullify)
        .index("recordID")
        .objectClass<BGVCDRecord>();
    m.entity("BGVCDRankInfo")
        .attribute("rankID", I)
        .attribute("title", S)
        .attribute("iconURL", S)
        .attribute("type", I)
        .attribute("ctype", I)
        .attribute("sort", S)
        .attribute("entries", AttributeType::Binary)
        .toOne("rankList", "BGVCDRankList", "rankInfos", DeleteRule::Nullify)
        .toMany("theRecords", "BGVCDRecord", "rankInfos", DeleteRule::Nullify)
        .index("rankID")
        .objectClass<BGVCDRankInfo>();
    withPageAttributes(m.entity("BGVCDRankList"))
        .toMany("rankInfos", "BGVCDRankInfo", "rankList", DeleteRule::Nullify)
        .objectClass<BGVCDRankList>();
    // The index covers rankID alone, and rankType tells apart pages with the same id: contest 42
    // can have rows for types 0, 2 and 3.
    withPageAttributes(m.entity("BGVCDRank").attribute("rankID", I).attribute("rankType", I))
        .attribute("entries", AttributeType::Binary)
        .toMany("theRecords", "BGVCDRecord", "ranks", DeleteRule::Nullify)
        .index("rankID")
        .objectClass<BGVCDRank>();
    withPageAttributes(m.entity("BGVCDMatchList"))
        .toMany("matches", "BGVCDMatch", "matchList", DeleteRule::Nullify)
        .objectClass<BGVCDMatchList>();
    // The titles are one text joined by "/", so an empty list reads back as one empty title.
    m.entity("BGVCDMatch")
        .attribute("matchID", I)
        .attribute("title", S)
        .attribute("titles", S)
        .attribute("desc", S)
        .attribute("picUrl", S)
        .attribute("runUrl", S)
        .attribute("hot", I)
        .attribute("beginTime", AttributeType::Double)
        .attribute("endTime", AttributeType::Double)
        .attribute("activityId", I)
        .attribute("audioInfoUrl", S)
        .attribute("audioLength", I)
        .attribute("introduce", S)
        .attribute("waterMark", S)
        .attribute("hasHot", AttributeType::Boolean)
        .toOne("matchList", "BGVCDMatchList", "matches", DeleteRule::Nullify)
        .index("matchID")
        .objectClass<BGVCDMatch>();
}
