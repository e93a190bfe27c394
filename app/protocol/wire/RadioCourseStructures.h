/*
 * Declares what is sent and received for radios and courses, with larger answers built from the
 * smaller structures: a column answer holds SColumn, a course answer SCourse, which in turn may
 * hold stories and a teacher. The tag numbers in each JCE_STRUCT line fix the wire layout,
 * whatever the order of the members. They differ between structures that look alike, so a line
 * must not be copied from one to another unchecked. Required fields fail the whole decode when
 * missing; optional ones keep their default.
 */
#pragma once
// Story-servant structures of the radios (lists, programme columns) and the courses with their teachers.
// The five course functions and "getRadioColumn" answer under "rsp". Plain data; see JceObject.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/protocol/wire/HomeStructures.h"

struct SRadio : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    uint32_t uStamp = 0;
    std::optional<SPFile> sLogo;
    std::string strIntro;
    // Optional, so a radio can decode with an empty address; check it before playing.
    std::string strUrl; // live stream address
    uint32_t uClients = 0;
    JCE_STRUCT(SRadio, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, uStamp), JCE_O(3, sLogo),
               JCE_O(4, strIntro), JCE_O(5, strUrl), JCE_O(6, uClients))
};

struct SGetRadiosReq : JceObjectV2 {
    uint32_t uHomeID = 0;
    SComm sComm;
    // Comes after sComm on the wire, at tag 2.
    int32_t eType = 0; // the live radio asks for 2
    JCE_STRUCT(SGetRadiosReq, JCE_R(0, uHomeID), JCE_R(1, sComm), JCE_O(2, eType))
};

struct SGetRadiosResp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    std::optional<std::vector<SRadio>> vecRadios;
    JCE_STRUCT(SGetRadiosResp, JCE_R(0, uStamp), JCE_O(1, uTotal), JCE_O(2, vecRadios))
};

// A radio-list answer without the total.
struct SGetRadiosRsp : JceObjectV2 {
    uint32_t uStamp = 0;
    // At tag 1 here but tag 2 in SGetRadiosResp, where the total comes between, so the two classes
    // cannot stand in for each other.
    std::optional<std::vector<SRadio>> vecRadios;
    JCE_STRUCT(SGetRadiosRsp, JCE_R(0, uStamp), JCE_O(1, vecRadios))
};

// One programme column; begin and end are seconds after the start of the day.
struct SColumn : JceObjectV2 {
    uint32_t uID = 0;
    // For example, 30600 is 08:30, as 8 * 3600 + 30 * 60.
    uint32_t uBegin = 0;
    uint32_t uEnd = 0;
    uint32_t uStamp = 0;
    std::string strName;
    std::string strInfo;
    std::string strCreateDay;
    std::optional<SPFile> sPic;
    JCE_STRUCT(SColumn, JCE_R(0, uID), JCE_R(1, uBegin), JCE_R(2, uEnd), JCE_R(3, uStamp), JCE_R(4, strName),
               JCE_R(5, strInfo), JCE_R(6, strCreateDay), JCE_O(7, sPic))
};

struct SRadioColumnReq : JceObjectV2 {
    // At tag 0 here, while the radio-list request has its id first and sComm at tag 1.
    SComm sComm;
    uint32_t uID = 0;
    JCE_STRUCT(SRadioColumnReq, JCE_R(0, sComm), JCE_R(1, uID))
};

struct SRadioColumnRsp : JceObjectV2 {
    // Lets a caller place the current moment among the columns by the server's clock and not the
    // device's.
    uint32_t uNow = 0; // server time, seconds since 1970
    uint32_t uStamp = 0;
    std::optional<std::vector<SColumn>> vecColumns;
    JCE_STRUCT(SRadioColumnRsp, JCE_R(0, uNow), JCE_R(1, uStamp), JCE_O(2, vecColumns))
};

// One teacher.
struct SSpecialist : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    // Required and not wrapped in an optional, unlike the logos of radios: a teacher without an
    // icon structure does not decode.
    SPFile sIcon;
    std::string strPage;
    uint32_t uStamp = 0;
    std::string strIntro;
    JCE_STRUCT(SSpecialist, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, sIcon), JCE_R(3, strPage),
               JCE_R(4, uStamp), JCE_O(5, strIntro))
};

// One course; pictures travel as plain address strings.
struct SCourse : JceObjectV2 {
    uint32_t uID = 0;
    std::string strName;
    std::string strIntro;
    std::string strInfo;
    std::string strIcon;
    std::string strPic;
    std::string strAudio;
    uint32_t uSeconds = 0;
    uint32_t uPlays = 0;
    std::string strShareUrl;
    std::optional<std::vector<SStoryx>> vecStorys;
    // Empty when the course came without its teacher, so test it before reading the name or icon.
    std::optional<SSpecialist> sSpecialist;
    // A course sent without this field reads as 0 and so counts as video.
    int32_t eType = 0; // 1 audio course, else video
    uint32_t uStamp = 0;
    JCE_STRUCT(SCourse, JCE_R(0, uID), JCE_R(1, strName), JCE_R(2, strIntro), JCE_R(3, strInfo),
               JCE_R(4, strIcon), JCE_R(5, strPic), JCE_R(6, strAudio), JCE_R(7, uSeconds), JCE_R(8, uPlays),
               JCE_O(9, strShareUrl), JCE_O(10, vecStorys), JCE_O(11, sSpecialist), JCE_O(12, eType),
               JCE_O(13, uStamp))
};

// The next course to open.
struct SCourseNext : JceObjectV2 {
    // A complete course, whose own required fields must all be present; the optional lies on the
    // "next" members that hold this structure.
    SCourse sCourse;
    uint32_t uStart = 0; // seconds since 1970; 0: no date
    JCE_STRUCT(SCourseNext, JCE_R(0, sCourse), JCE_R(1, uStart))
};

struct SGetCoursesReq : JceObjectV2 {
    uint32_t uHomeID = 0;
    SComm sComm;
    JCE_STRUCT(SGetCoursesReq, JCE_R(0, uHomeID), JCE_R(1, sComm))
};

struct SGetCoursesRsp : JceObjectV2 {
    // The total comes before the stamp here, while SGetSpecialistCourseRsp has them the other way
    // round. Both are integers, so a swap would decode without an error and give wrong values.
    uint32_t uTotal = 0;
    uint32_t uStamp = 0;
    std::vector<SCourse> list;
    JCE_STRUCT(SGetCoursesRsp, JCE_R(0, uTotal), JCE_R(1, uStamp), JCE_R(2, list))
};

struct SGetSpecialistCourseReq : JceObjectV2 {
    SComm sComm;
    uint32_t uID = 0;
    JCE_STRUCT(SGetSpecialistCourseReq, JCE_R(0, sComm), JCE_R(1, uID))
};

struct SGetSpecialistCourseRsp : JceObjectV2 {
    uint32_t uStamp = 0;
    uint32_t uTotal = 0;
    // Required, so an answer with no open courses must still send an empty list; leaving the field
    // out fails the decode.
    std::vector<SCourse> opens;
    std::optional<SCourseNext> next;
    JCE_STRUCT(SGetSpecialistCourseRsp, JCE_R(0, uStamp), JCE_R(1, uTotal), JCE_R(2, opens), JCE_O(3, next))
};

struct SGetCourseDetailReq : JceObjectV2 {
    SComm sComm;
    uint32_t uID = 0;
    JCE_STRUCT(SGetCourseDetailReq, JCE_R(0, sComm), JCE_R(1, uID))
};

struct SGetCourseDetailRsp : JceObjectV2 {
    uint32_t uStamp = 0;
    std::string strInfo;
    JCE_STRUCT(SGetCourseDetailRsp, JCE_R(0, uStamp), JCE_R(1, strInfo))
};

// Answer of "getLarkCourse" (the request is a bare SComm).
struct SGetLarkCourseRsp : JceObjectV2 {
    uint32_t uStamp = 0;
    // No total in this answer, so the list is at tag 1 and the next course at tag 2, one lower
    // than in SGetSpecialistCourseRsp.
    std::vector<SCourse> opens;
    std::optional<SCourseNext> next;
    JCE_STRUCT(SGetLarkCourseRsp, JCE_R(0, uStamp), JCE_R(1, opens), JCE_O(2, next))
};

struct SGetLarkCourseDetailReq : JceObjectV2 {
    SComm sComm;
    uint32_t uID = 0;
    JCE_STRUCT(SGetLarkCourseDetailReq, JCE_R(0, sComm), JCE_R(1, uID))
};

// Same tags and types as SGetCourseDetailRsp, so the bytes alone do not tell the two apart; the
// caller has to name the class it expects.
struct SGetLarkCourseDetailRsp : JceObjectV2 {
    uint32_t uStamp = 0;
    std::string strInfo;
    JCE_STRUCT(SGetLarkCourseDetailRsp, JCE_R(0, uStamp), JCE_R(1, strInfo))
};

// A forward declaration is enough because the registry is only passed by reference here.
class JceRegistry;
void registerRadioCourseStructures(JceRegistry& registry);
