// Byte-level checks of the servant structures and round trips of every family.
#include <gtest/gtest.h>

#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StatServant.h"
#include "app/protocol/wire/StoryServantCommon.h"

namespace {

// EXPECT_TRUE only records a failure and lets the test go on, so value_or supplies an empty array
// instead of reading an optional that holds nothing.
template <typename T> JceBytes packed(const T& value) {
    auto data = value.toData();
    EXPECT_TRUE(data) << T::jceClassName();
    return data.value_or(JceBytes{});
}

// Proves that writer and reader agree with each other, not that the bytes are right; the literal
// byte arrays in the tests do that. ASSERT_TRUE leaves only this helper, so the calling test
// continues with its next check.
template <typename T> void expectRoundTrip(const T& value) {
    auto back = JceObject::fromData<T>(packed(value));
    ASSERT_TRUE(back) << T::jceClassName();
    EXPECT_EQ(*back, value) << T::jceClassName() << "\n" << value.description();
}

SPFile pic(const std::string& url, uint32_t ver) {
    SPFile f;
    f.strUrl = url;
    f.uVer = ver;
    return f;
}

// Fills each field of the record, with values chosen to cross the encoding's size limits: an id
// above the signed 32-bit range, text beyond ASCII, a name longer than 255 bytes and a count that
// does not fit in 16 bits.
SStoryx fullStoryx() {
    SStoryx x;
    x.sStory.uID = 4000000000u;
    x.sStory.strName = "小熊过河";
    x.sStory.eType = 1;
    x.sStory.strAnnouncer = "Anna";
    x.sStory.uSeconds = 301;
    x.sStory.uAgeBegin = 2;
    x.sStory.uAgeEnd = 6;
    x.sStory.uStamp = 1400000000;
    x.sStory.sLogo = pic("http://p/logo", 12);
    x.sStory.sPic = pic("http://p/pic", 3);
    SRFile low;
    low.strUrl = "http://m/low.mp3";
    low.uSize = 123456;
    low.uVer = 1;
    // Copies size and version from the low quality file, so the two entries differ in their
    // address alone.
    SRFile high = low;
    high.strUrl = "http://m/high.mp3";
    x.sStory.vecRes = std::vector<SRFile>{low, high};
    x.sStory.sLrc = pic("http://l/lrc", 1);
    x.uAlbumID = 77;
    x.strAlbumName = std::string(300, 'a'); // the long text form
    x.uOrderby = 5;
    x.uHitCount = 65536;
    return x;
}

} // namespace

TEST(StatServant, PacksTheDocumentedBytes) {
    SReportReq report;
    report.uDevice = 5;
    report.uLc = 141;
    report.uKey = 3;
    // A field starts with a byte holding the tag in its high half and the type in its low half.
    // 0x00 is tag 0 with a one-byte number, 5. 0x11 is tag 1 with a two-byte number, because 141
    // (0x8D) is past the signed one-byte limit of 127. 0x20 is tag 2 with one byte, 3.
    EXPECT_EQ(packed(report), (JceBytes{0x00, 0x05, 0x11, 0x00, 0x8D, 0x20, 0x03}));

    SCommReport comm;
    comm.eKey = 4;
    comm.uID = 9;
    // uCount is optional and still at its default of 1, yet it is written as 0x20 0x01: being
    // optional does not mean that a default value is left out.
    EXPECT_EQ(packed(comm), (JceBytes{0x00, 0x04, 0x10, 0x09, 0x20, 0x01}));
    // Type 12 (0xC) stands for zero and has no payload, so each zero field costs one byte.
    EXPECT_EQ(packed(SListenStory{}), (JceBytes{0x0C, 0x1C}));
    // Unlike SListenStory, the count starts at 1 here and therefore needs a payload byte.
    EXPECT_EQ(packed(SListenCourse{}), (JceBytes{0x0C, 0x10, 0x01}));

    // vecKeys null: only the header; an empty required list: 0x29 0x0C.
    EXPECT_EQ(packed(SCommReportReq{}), (JceBytes{0x0A, 0x0C, 0x1C, 0x2C, 0x0B}));
    // 0x0A opens the nested header and 0x0B closes it, with its three zero fields between them.
    // The 0x1C after that is uApp, tag 1 of the outer structure; tags start again inside a nested
    // one.
    EXPECT_EQ(packed(SListenStoryReq{}), (JceBytes{0x0A, 0x0C, 0x1C, 0x2C, 0x0B, 0x1C, 0x29, 0x0C}));

    JceBytes regist = packed(SRegistReq{});
    // An empty string takes two bytes, a type 6 header and a length of 0. 0x66 0x00 is strKeyOld,
    // which is sent because its default is an empty string and not an absent value.
    EXPECT_EQ(regist,
              (JceBytes{0x06, 0x00, 0x16, 0x00, 0x26, 0x00, 0x36, 0x00, 0x4C, 0x5C, 0x66, 0x00, 0x7C, 0x8C}));

    SIndRecomm recomm;
    // 2 to the power of 32 is the smallest positive value that needs more than 32 bits. It travels
    // as type 3 with eight bytes, highest first, and the absent sData adds nothing after sType.
    recomm.lID = 0x100000000LL;
    EXPECT_EQ(packed(recomm), (JceBytes{0x03, 0, 0, 0, 1, 0, 0, 0, 0, 0x1C}));

    SRComm header;
    header.uDevice = 3000000000u; // an unsigned value past the signed 32-bit range takes 8 bytes
    // 3000000000 is 0xB2D05E00. In four bytes its top bit would read as a minus sign, so four
    // leading zero bytes keep it positive.
    EXPECT_EQ(packed(header), (JceBytes{0x0C, 0x13, 0, 0, 0, 0, 0xB2, 0xD0, 0x5E, 0x00, 0x2C}));
    expectRoundTrip(header);
}

TEST(StatServant, RoundTrips) {
    SReportsReq reports;
    reports.uDevice = 42;
    reports.uLc = 141;
    SReportActionLog log;
    log.uKey = 17;
    log.uFirstTime = 1500000000;
    // Elements of one list may differ in width: zero has no payload, while 4294967295 needs eight
    // bytes.
    log.vecLogs = {1500000001, 0, 4294967295u};
    reports.vecActoinsLog = {log, SReportActionLog{}};
    expectRoundTrip(reports);

    SIndRecommReq recomm;
    SIndRecomm withData;
    withData.lID = -5;
    withData.sType = 9;
    withData.sData = SIndividualRawData{};
    withData.sData->uIntegrity = 80;
    // Pairs a negative id and a present sData with a default record that has none, so both states
    // of the optional pass through the same list.
    recomm.vData = {withData, SIndRecomm{}};
    expectRoundTrip(recomm);

    SCommReportReq commReq;
    commReq.vecKeys = std::vector<SCommReport>{SCommReport{}, SCommReport{}};
    (*commReq.vecKeys)[1].uCount = 0;
    // The second uCount is an explicit 0 and has to come back as 0, not as the member's default of
    // 1.
    expectRoundTrip(commReq);

    SSetDeviceInfoReq device;
    device.sComm.uLC = 141;
    device.sComm.lUser = -9;
    device.uBirthday = 1262304000;
    device.eGender = 2;
    expectRoundTrip(device);

    SRegistReq regist;
    regist.strKey = "key";
    regist.usHeight = 480;
    // 65535 is the largest value of the field but lies past the signed 16-bit range, so it must
    // travel wider than two bytes.
    regist.usWidth = 65535;
    regist.strKeyOld = "old";
    expectRoundTrip(regist);
    // A cleared former key is not sent, and the receiver keeps its default "".
    regist.strKeyOld.reset();
    // expectRoundTrip would fail here, since the value sent has no strKeyOld and the one received
    // has an empty string. The decoded field is compared directly instead.
    auto back = JceObject::fromData<SRegistReq>(packed(regist));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->strKeyOld, "");
    SReportTokenReq token;
    token.strToken = std::string(40, 'f');
    expectRoundTrip(token);
    expectRoundTrip(SGetDeviceInfoRsp{});
    expectRoundTrip(SListenCourseReq{});
}

TEST(StoryServant, HeaderAndStoryRecords) {
    // 0x30 0x63 is tag 3 with 99, the default age plan; the other six fields are zero and take one
    // byte each.
    EXPECT_EQ(packed(SComm{}), (JceBytes{0x0C, 0x1C, 0x2C, 0x30, 0x63, 0x4C, 0x5C, 0x6C}));

    SStory bare;
    bare.uID = 1;
    JceBytes storyBytes = packed(bare);
    // The required fields, tags 0 to 7, appear even when empty, while the four absent files and
    // lists, tags 8 to 11, leave no trace.
    EXPECT_EQ(storyBytes, (JceBytes{0x00, 0x01, 0x16, 0x00, 0x2C, 0x36, 0x00, 0x4C, 0x5C, 0x6C, 0x7C}));
    auto story = JceObject::fromData<SStory>(storyBytes);
    ASSERT_TRUE(story);
    EXPECT_FALSE(story->sLogo || story->sPic || story->vecRes || story->sLrc);

    // An SStoryx without tag 4 keeps uHitCount 0.
    SStoryx x = fullStoryx();
    JceBytes full = packed(x);
    SStoryx noHits = x;
    // With the original 65536 the last field would be a header and four payload bytes. As zero it
    // is a single byte, so cutting one byte off removes the whole field and leaves a well-formed
    // record.
    noHits.uHitCount = 0;
    JceBytes withoutTag4 = packed(noHits);
    withoutTag4.resize(withoutTag4.size() - 1); // drop the trailing 0x4C
    ASSERT_EQ(withoutTag4.back(), 0x05);        // uOrderby 5 is the last field now
    auto parsed = JceObject::fromData<SStoryx>(withoutTag4);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uHitCount, 0u);
    expectRoundTrip(x);

    // The table names classes as plain text that the compiler cannot check. Looking up each one
    // finds a misspelt name or a class that was never registered.
    for (const auto& f : storyServantFunctions()) {
        EXPECT_TRUE(JceRegistry::shared().find(f.requestClass)) << f.function;
        // An empty class name marks a reply that is a plain number, as for "getRadioClients", so
        // there is nothing to look up.
        if (*f.responseClass) {
            EXPECT_TRUE(JceRegistry::shared().find(f.responseClass)) << f.function;
        }
    }
    EXPECT_EQ(storyServantFunctions().size(), 26u);
    EXPECT_STREQ(storyServantFunction("getRadioColumn")->replyAttribute, "rsp");
    EXPECT_FALSE(storyServantFunction("nope"));
}

TEST(StoryServant, LibraryStructures) {
    // A reply without the plan vector leaves it absent, not empty.
    auto plans = JceObject::fromData<SGetAgePlansResp>(JceBytes{0x00, 0x05});
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->uStamp, 5u);
    EXPECT_FALSE(plans->vecAgePlans);
    // An album without tag 7 keeps its intro "".
    SAlbum album;
    album.uID = 8;
    JceBytes albumBytes = packed(album);
    albumBytes.resize(albumBytes.size() - 2); // drop 0x76 0x00
    auto parsedAlbum = JceObject::fromData<SAlbum>(albumBytes);
    ASSERT_TRUE(parsedAlbum);
    EXPECT_EQ(parsedAlbum->strIntro, "");
    // Optional totals read as 0 when missing.
    auto albums = JceObject::fromData<SGetAlbumsResp>(JceBytes{0x00, 0x05});
    ASSERT_TRUE(albums);
    EXPECT_EQ(albums->uTotal, 0u);

    SGetAgePlansResp ages;
    SAgePlan plan;
    plan.uID = 99;
    plan.strName = "All";
    plan.sLogo = pic("http://a", 0);
    ages.vecAgePlans = std::vector<SAgePlan>{plan};
    expectRoundTrip(ages);
    SGetCategorysResp categories;
    categories.uTotal = 3;
    categories.vecCategorys = std::vector<SCategory>(3);
    expectRoundTrip(categories);
    SGetAlbumStorysResp albumStories;
    // Only the inner story is used, since this list holds SStory and not SStoryx.
    albumStories.vecStorys = std::vector<SStory>{fullStoryx().sStory};
    expectRoundTrip(albumStories);
    SGetCategoryStorysResp categoryStories;
    categoryStories.vecStorys = std::vector<SStoryx>{fullStoryx()};
    expectRoundTrip(categoryStories);
    SGetCategorysReq req;
    req.uAgeID = 3;
    req.sComm.uAgeplanID = 3;
    req.sComm.uLastID = 4000000000u;
    expectRoundTrip(req);
    album.sPic = pic("http://big", 20);
    album.strIntro = "intro";
    expectRoundTrip(album);
}

TEST(StoryServant, HomeStructures) {
    SHomePage page;
    JceBytes pageBytes = packed(page);
    EXPECT_EQ(pageBytes, (JceBytes{0x0C, 0x16, 0x00, 0x2C, 0x3C, 0x46, 0x00, 0x56, 0x00, 0x60, 0x01}));
    // Removes 0x60 0x01, the switch at tag 6. The true found below can then come only from the
    // member's default.
    pageBytes.resize(pageBytes.size() - 2);
    auto parsed = JceObject::fromData<SHomePage>(pageBytes);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->bOnOff);

    auto search = JceObject::fromData<SSearchResp>(JceBytes{0x00, 0x07});
    ASSERT_TRUE(search);
    EXPECT_EQ(search->uTotal, 7u);
    // 0x09 opens a list at tag 0 and 0x0C gives its length as zero.
    auto words = JceObject::fromData<SGetHotWordsResp>(JceBytes{0x09, 0x0C});
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->vecWords.empty());

    SGetHomePageResp home;
    page.bOnOff = false;
    page.sLogo = pic("http://i", 1);
    // A page switched off stands beside a default one that is on, so a false that was sent must
    // win over the default of true.
    home.vecHomePages = std::vector<SHomePage>{page, SHomePage{}};
    expectRoundTrip(home);
    SGetHistorysResp history;
    SHAlbum h;
    h.sAlbum.strName = "new";
    h.uUpdateTime = 1500000000;
    history.vecAlbums = std::vector<SHAlbum>{h};
    expectRoundTrip(history);
    SGetCollectionsResp collections;
    SCollection c;
    c.strIntro = "x";
    c.sPic = pic("p", 2);
    collections.vecCollections = std::vector<SCollection>{c};
    expectRoundTrip(collections);
    SGetStoryxsResp list;
    list.vecStorys = std::vector<SStoryx>{fullStoryx(), SStoryx{}};
    expectRoundTrip(list);
    SGetRankStorysReq rank;
    rank.eID = 4;
    expectRoundTrip(rank);
    SSearchReq searchReq;
    searchReq.strKey = "熊";
    expectRoundTrip(searchReq);
    SGetHotWordsResp hot;
    // The empty string in the middle must keep its place in the list.
    hot.vecWords = {"a", "", "熊"};
    expectRoundTrip(hot);
}

TEST(StoryServant, RadioAndCourseStructures) {
    SSpecialist teacher;
    JceBytes teacherBytes = packed(teacher);
    // A default teacher still sends an icon: 0x2A opens a structure at tag 2, 0x06 0x00 is the
    // empty address, 0x1C the zero version and 0x0B the end. The search that follows accepts it at
    // any position.
    const JceBytes defaultIcon = {0x2A, 0x06, 0x00, 0x1C, 0x0B};
    EXPECT_NE(std::search(teacherBytes.begin(), teacherBytes.end(), defaultIcon.begin(), defaultIcon.end()),
              teacherBytes.end());
    JceBytes courseBytes = packed(SCourse{});
    for (size_t i = 0; i + 1 < courseBytes.size(); ++i)
        EXPECT_NE(courseBytes[i] >> 4, 11) << "no tag 11";
    // The last field is zero and is still written, as tag 2 with type 12.
    EXPECT_EQ(packed(SGetRadiosReq{}).back(), 0x2C);

    SGetSpecialistCourseRsp specialist;
    specialist.opens = {SCourse{}};
    JceBytes withoutNext = packed(specialist);
    auto parsed = JceObject::fromData<SGetSpecialistCourseRsp>(withoutNext);
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->next);

    SCourse course;
    course.uID = 1;
    course.strName = "Sleep";
    course.vecStorys = std::vector<SStoryx>{fullStoryx()};
    course.sSpecialist = teacher;
    course.sSpecialist->sIcon = pic("http://t", 11);
    course.eType = 1;
    course.uStamp = 5;
    SCourseNext next;
    // Assignment copies, so the course must be complete before it goes into next, and next before
    // it goes into specialist and lark. Later changes to course would not reach them.
    next.sCourse = course;
    next.uStart = 1600000000;
    specialist.next = next;
    specialist.opens = {course, SCourse{}};
    expectRoundTrip(specialist);
    SGetLarkCourseRsp lark;
    lark.opens = {course};
    lark.next = next;
    expectRoundTrip(lark);
    SGetCoursesRsp courses;
    courses.uTotal = 40;
    courses.list = {course};
    expectRoundTrip(courses);

    SRadioColumnRsp columns;
    columns.uNow = 1700000000;
    SColumn column;
    column.uBegin = 3600;
    column.uEnd = 7200;
    column.strCreateDay = "2014-01-01";
    column.sPic = pic("c", 0);
    columns.vecColumns = std::vector<SColumn>{column};
    expectRoundTrip(columns);
    SGetRadiosResp radios;
    SRadio radio;
    radio.strUrl = "http://live";
    radio.uClients = 70000;
    radios.vecRadios = std::vector<SRadio>{radio};
    expectRoundTrip(radios);
    SGetRadiosRsp radiosRsp;
    radiosRsp.vecRadios = std::vector<SRadio>{};
    expectRoundTrip(radiosRsp);
    SGetCourseDetailRsp detail;
    // 70000 bytes (0x11170) exceed even a 16-bit length, which exercises the text form with a
    // four-byte length.
    detail.strInfo = std::string(70000, 'd');
    expectRoundTrip(detail);
}

TEST(StoryServant, ConfigurationSceneAndCompatibility) {
    EXPECT_EQ(packed(SCompatibilityReq{}), (JceBytes{0x09, 0x0C}));
    SCompatibilityResp resp;
    auto parsed = JceObject::fromData<SCompatibilityResp>(packed(resp));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(parsed->vecNotFount);

    SISResource resource;
    // The value is 12884901895, with 3 in the high 32 bits and 7 in the low ones. A cut to 32 bits
    // anywhere on the way would return 7 and fail the comparison.
    resource.lID = 4294967296LL * 3 + 7;
    resource.sMD5 = "d41d8cd98f00b204e9800998ecf8427e";
    SISResponse scene;
    scene.uTotal = 1;
    scene.vRES = {resource};
    expectRoundTrip(scene);
    SISRequest sceneReq;
    sceneReq.sComm.uCount = 1000;
    sceneReq.ePlatForm = 1;
    sceneReq.eResType = 2;
    expectRoundTrip(sceneReq);

    SCompatibilityReq ids;
    // Three widths in one list: a one-byte id, an eight-byte id and a zero without payload.
    ids.vecStoryID = {1, 4000000000u, 0};
    expectRoundTrip(ids);
    resp.vecStorys = {fullStoryx()};
    resp.vecNotFount = std::vector<uint32_t>{3, 4};
    expectRoundTrip(resp);
    SGetLCConfigResp config;
    config.uRequestInterval = 86400;
    config.uOldUserPush = 1;
    expectRoundTrip(config);
}
