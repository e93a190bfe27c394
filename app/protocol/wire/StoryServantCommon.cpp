/*
 * Describes the story servant's calls as a constant table of names and defines the records its
 * families share. The table holds class names as text, so it needs no include of the family
 * headers; the names take effect only when something looks them up in a JceRegistry, where the
 * shared records are entered by the function at the end.
 */
#include "app/protocol/wire/StoryServantCommon.h"

JCE_DEFINE(SComm)
JCE_DEFINE(SPFile)
JCE_DEFINE(SRFile)
JCE_DEFINE(SStory)
JCE_DEFINE(SStoryx)

const std::vector<StoryServantFunction>& storyServantFunctions() {
    // Built on the first call and then never changed, so references and pointers to its entries
    // stay valid until the program ends.
    static const std::vector<StoryServantFunction> functions = {
        {"getAgePlans", "SComm", "SGetAgePlansResp", "resp"},
        {"getCategorys", "SGetCategorysReq", "SGetCategorysResp", "resp"},
        {"getAlbums", "SGetAlbumsReq", "SGetAlbumsResp", "resp"},
        {"getCategoryStorys", "SGetCategoryStorysReq", "SGetCategoryStorysResp", "resp"},
        {"getAlbum", "SGetAlbumReq", "SAlbum", "resp"},
        {"getAlbumStorys", "SGetAlbumStorysReq", "SGetAlbumStorysResp", "resp"},
        {"getHomePage", "SComm", "SGetHomePageResp", "resp"},
        {"getHistory", "SGetHistoryReq", "SGetHistorysResp", "resp"},
        {"getCollections", "SGetCollectionsReq", "SGetCollectionsResp", "resp"},
        {"getCollection", "SGetCollectionReq", "SCollection", "resp"},
        {"getCollectionStorys", "SGetStoryxsReq", "SGetStoryxsResp", "resp"},
        {"getRankStorys", "SGetRankStorysReq", "SGetStoryxsResp", "resp"},
        {"search", "SSearchReq", "SSearchResp", "resp"},
        {"getHotWords", "SComm", "SGetHotWordsResp", "resp"},
        {"getRadios", "SGetRadiosReq", "SGetRadiosResp", "resp"},
        {"getRadioStorys", "SGetStoryxsReq", "SGetStoryxsResp", "resp"},
        {"getRadioColumn", "SRadioColumnReq", "SRadioColumnRsp", "rsp"},
        {"getRadioClients", "SComm", "", "rsp"},
        {"getCourses", "SGetCoursesReq", "SGetCoursesRsp", "rsp"},
        {"getSpecialistCourse", "SGetSpecialistCourseReq", "SGetSpecialistCourseRsp", "rsp"},
        {"getCourseDetail", "SGetCourseDetailReq", "SGetCourseDetailRsp", "rsp"},
        {"getLarkCourse", "SComm", "SGetLarkCourseRsp", "rsp"},
        {"getLarkCourseDetail", "SGetLarkCourseDetailReq", "SGetLarkCourseDetailRsp", "rsp"},
        {"getInteractiveScene", "SISRequest", "SISResponse", "rsp"},
        {"getLCConfig", "SComm", "SGetLCConfigResp", "resp"},
        {"compatibility", "SCompatibilityReq", "SCompatibilityResp", "resp"},
    };
    return functions;
}

// Hands out a pointer into the static table, which the caller must not free.
const StoryServantFunction* storyServantFunction(const std::string& function) {
    for (const auto& f : storyServantFunctions()) {
        // Compares the text, not the pointers, and respects case. The names in the table are
        // distinct, so the first match is the only one.
        if (function == f.function) return &f;
    }
    return nullptr;
}

// Must run before a lookup by name for "SComm", the request class of several functions in the
// table.
void registerStoryServantCommonStructures(JceRegistry& r) {
    r.add<SComm>();
    r.add<SPFile>();
    r.add<SRFile>();
    r.add<SStory>();
    r.add<SStoryx>();
}
