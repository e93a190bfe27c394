#pragma once
// Structures of the statistics servant "stat" (request attribute "req", packet version 2). Functions:
// "regist" SRegistReq, "report" SReportReq, "reports" SReportsReq, "listenStory" SListenStoryReq,
// "listenCourse" SListenCourseReq, "reportToken" SReportTokenReq, "commReport" SCommReportReq,
// "reportIndRecommRawData" SIndRecommReq, "setDeviceInfo" SSetDeviceInfoReq.
// Plain data; see JceObject.h for how fields travel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/JceObject.h"

// Common header of the statistics requests.
struct SRComm : JceObjectV2 {
    uint32_t uLC = 0;     // client product code; callers send 141
    uint32_t uDevice = 0; // device id assigned by "regist" (0 before registration)
    int64_t lUser = 0;
    JCE_STRUCT(SRComm, JCE_R(0, uLC), JCE_O(1, uDevice), JCE_O(2, lUser))
};

struct SRegistReq : JceObjectV2 {
    std::string strKey;
    std::string strMachine;
    std::string strOS;
    std::string strOSVer;
    uint16_t usHeight = 0;
    uint16_t usWidth = 0;
    std::optional<std::string> strKeyOld = std::string(); // written as "" unless a caller clears it
    uint32_t uBirthday = 0;
    int32_t eGender = 0;
    JCE_STRUCT(SRegistReq, JCE_R(0, strKey), JCE_R(1, strMachine), JCE_R(2, strOS), JCE_R(3, strOSVer),
               JCE_O(4, usHeight), JCE_O(5, usWidth), JCE_O(6, strKeyOld), JCE_O(7, uBirthday),
               JCE_O(8, eGender))
};

struct SGetDeviceInfoRsp : JceObjectV2 {
    uint32_t uBirthday = 0;
    int32_t eGender = 0;
    JCE_STRUCT(SGetDeviceInfoRsp, JCE_R(0, uBirthday), JCE_R(1, eGender))
};

struct SSetDeviceInfoReq : JceObjectV2 {
    SRComm sComm;
    uint32_t uBirthday = 0; // seconds since 1970
    int32_t eGender = 0;    // 1 or 2 as the profile gives it, else 0
    JCE_STRUCT(SSetDeviceInfoReq, JCE_R(0, sComm), JCE_O(1, uBirthday), JCE_O(2, eGender))
};

struct SReportReq : JceObjectV2 {
    uint32_t uDevice = 0;
    uint32_t uLc = 0;
    uint32_t uKey = 0;
    JCE_STRUCT(SReportReq, JCE_R(0, uDevice), JCE_R(1, uLc), JCE_R(2, uKey))
};

struct SReportActionLog : JceObjectV2 {
    uint32_t uKey = 0;
    uint32_t uFirstTime = 0;
    std::vector<uint32_t> vecLogs;
    JCE_STRUCT(SReportActionLog, JCE_R(0, uKey), JCE_R(1, uFirstTime), JCE_R(2, vecLogs))
};

struct SReportsReq : JceObjectV2 {
    uint32_t uDevice = 0;
    uint32_t uLc = 0;
    std::vector<SReportActionLog> vecActoinsLog; // the wire's spelling
    JCE_STRUCT(SReportsReq, JCE_R(0, uDevice), JCE_R(1, uLc), JCE_R(2, vecActoinsLog))
};

struct SCommReport : JceObjectV2 {
    int32_t eKey = 0;
    uint32_t uID = 0;
    uint32_t uCount = 1;
    JCE_STRUCT(SCommReport, JCE_R(0, eKey), JCE_R(1, uID), JCE_O(2, uCount))
};

struct SCommReportReq : JceObjectV2 {
    SRComm sComm;
    std::optional<std::vector<SCommReport>> vecKeys;
    JCE_STRUCT(SCommReportReq, JCE_R(0, sComm), JCE_O(1, vecKeys))
};

struct SListenStory : JceObjectV2 {
    uint32_t uID = 0;
    uint32_t uCount = 0;
    JCE_STRUCT(SListenStory, JCE_R(0, uID), JCE_R(1, uCount))
};

struct SListenStoryReq : JceObjectV2 {
    SRComm sComm;
    uint32_t uApp = 0;
    std::vector<SListenStory> vecListens;
    JCE_STRUCT(SListenStoryReq, JCE_R(0, sComm), JCE_R(1, uApp), JCE_R(2, vecListens))
};

struct SListenCourse : JceObjectV2 {
    uint32_t uID = 0;
    uint32_t uCount = 1;
    JCE_STRUCT(SListenCourse, JCE_R(0, uID), JCE_R(1, uCount))
};

struct SListenCourseReq : JceObjectV2 {
    SRComm sComm;
    std::vector<SListenCourse> vecListens;
    JCE_STRUCT(SListenCourseReq, JCE_R(0, sComm), JCE_R(1, vecListens))
};

struct SIndividualRawData : JceObjectV2 {
    uint32_t uIntegrity = 0;
    JCE_STRUCT(SIndividualRawData, JCE_R(0, uIntegrity))
};

struct SIndRecomm : JceObjectV2 {
    int64_t lID = 0;
    int32_t sType = 0;
    std::optional<SIndividualRawData> sData; // present for record type 9
    JCE_STRUCT(SIndRecomm, JCE_R(0, lID), JCE_R(1, sType), JCE_O(2, sData))
};

struct SIndRecommReq : JceObjectV2 {
    uint32_t uDevice = 0;
    std::vector<SIndRecomm> vData;
    JCE_STRUCT(SIndRecommReq, JCE_R(0, uDevice), JCE_R(1, vData))
};

struct SReportTokenReq : JceObjectV2 {
    SRComm sComm;
    std::string strToken;
    JCE_STRUCT(SReportTokenReq, JCE_R(0, sComm), JCE_R(1, strToken))
};

class JceRegistry;
void registerStatServantStructures(JceRegistry& registry);
