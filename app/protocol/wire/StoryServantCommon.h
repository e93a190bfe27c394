#pragma once
// The story servant "story": its function table and the records every family shares (the request header
// SComm, the file references SPFile and SRFile, the story records SStory and SStoryx).
//
// Every call sends its request under the attribute "req"; the reply carries the return code under "" and the
// response under "resp", or "rsp" for the functions marked below. Plain data; see JceObject.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/JceObject.h"

// One function of the story servant: its name, request and response class names and reply attribute.
struct StoryServantFunction {
    const char* function;
    const char* requestClass;   // "SComm" for a bare header
    const char* responseClass;  // empty: the reply is a plain number
    const char* replyAttribute; // "resp" or "rsp"
};

inline constexpr const char* kStoryServantName = "story";
inline constexpr uint32_t kStoryClientCode = 141; // SComm.uLC of every request
inline constexpr uint32_t kAllAgesPlanID = 99;

// The servant's 26 functions, in the order of the catalogue's table.
const std::vector<StoryServantFunction>& storyServantFunctions();
// Nothing for an unknown function name.
const StoryServantFunction* storyServantFunction(const std::string& function);

// Request header.
struct SComm : JceObjectV2 {
    uint32_t uLC = 0;         // client product code; always 141
    uint32_t uDevice = 0;     // statistics device identifier ("gwretstat")
    uint32_t uStamp = 0;      // stamp of data the caller holds; 0 for none
    uint32_t uAgeplanID = 99; // 99: all ages
    uint32_t uLastID = 0;     // paging cursor: 0, or the id of the last entry held
    uint32_t uCount = 0;      // page size
    int32_t ePic = 0;         // picture class: 0 catalogue, 3 courses
    JCE_STRUCT(SComm, JCE_R(0, uLC), JCE_R(1, uDevice), JCE_O(2, uStamp), JCE_O(3, uAgeplanID),
               JCE_O(4, uLastID), JCE_O(5, uCount), JCE_O(6, ePic))
};

// A picture or lyric file.
struct SPFile : JceObjectV2 {
    std::string strUrl;
    uint32_t uVer = 0;
    JCE_STRUCT(SPFile, JCE_R(0, strUrl), JCE_R(1, uVer))
};

// A media file.
struct SRFile : JceObjectV2 {
    std::string strUrl;
    uint32_t uSize = 0;
    uint32_t uVer = 0;
    JCE_STRUCT(SRFile, JCE_R(0, strUrl), JCE_R(1, uSize), JCE_R(2, uVer))
};

struct SStory : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    int32_t eType = 0; // 1 video, else audio
    std::string strAnnouncer;
    uint32_t uSeconds = 0;
    uint32_t uAgeBegin = 0;
    uint32_t uAgeEnd = 0;
    uint32_t uStamp = 0;
    std::optional<SPFile> sLogo;
    std::optional<SPFile> sPic;
    std::optional<std::vector<SRFile>> vecRes; // low quality first, then high; one entry serves both
    std::optional<SPFile> sLrc;
    JCE_STRUCT(SStory, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, eType), JCE_R(3, strAnnouncer),
               JCE_R(4, uSeconds), JCE_R(5, uAgeBegin), JCE_R(6, uAgeEnd), JCE_R(7, uStamp), JCE_O(8, sLogo),
               JCE_O(9, sPic), JCE_O(10, vecRes), JCE_O(11, sLrc))
};

// A story in the context of its album.
struct SStoryx : JceObjectV2 {
    SStory sStory;
    uint32_t uAlbumID = 0;
    std::string strAlbumName;
    uint32_t uOrderby = 0;
    uint32_t uHitCount = 0;
    JCE_STRUCT(SStoryx, JCE_R(0, sStory), JCE_R(1, uAlbumID), JCE_R(2, strAlbumName), JCE_R(3, uOrderby),
               JCE_O(4, uHitCount))
};

class JceRegistry;
void registerStoryServantCommonStructures(JceRegistry& registry);
