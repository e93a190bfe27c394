/*
 * Serves the home page entries and the check-in banners, and prepares the pictures they point to.
 * The table in entries() feeds both generate() and the "getHomePage" handler, so picture folders
 * and the addresses sent agree through the entry id; banners agree in the same way through their
 * number. Addresses are built from the server's base URL while a request is answered, not when
 * install() runs.
 */
#include "testing/content-server/HomeServant.h"

#include <filesystem>

#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/CourseCatalogue.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/SampleData.h"
#include "testing/content-server/WebPages.h"

namespace content_server {

namespace {
constexpr uint32_t kEntryStamp = 1400000000; // 2014-05-13: after a first launch in early May 2014
} // namespace

// Array order is the order the client receives. The id also names the picture folder, so ids must
// be unique. A url that begins with "/" is a path on this server and is completed when the page is
// sent.
core::Json HomeServant::entries() {
    auto entry = [](uint32_t id, const char* name, int type, const char* intro, const char* url, bool onOff) {
        return core::Json{{"id", id},   {"name", name},   {"type", type},        {"intro", intro},
                          {"url", url}, {"onOff", onOff}, {"stamp", kEntryStamp}};
    };
    return core::Json::array({
        entry(kNewestID, "最新故事", 1, "每天都有新故事", "", false),
        entry(kRanksID, "排行榜", 2, "大家都在听", "", false),
        entry(kRadioID, "电台", 3, "边听边玩", "", true),
        entry(kCollectionsID, "精选合辑", 9, "编辑精选", "", false),
        entry(CourseCatalogue::kHomeID, "家长课堂", 10, "专家讲育儿", "", false),
        entry(106, "活动专区", 7, "一起来参加", "", false),
        entry(107, "妈妈圈", 6, "妈妈们的话题", "/web/mama", true),
        entry(108, "官方网站", 5, "去看看", "/web/site", true),
        entry(109, "旧入口", 4, "不再使用", "", false),
        entry(110, "未知入口", 42, "新版本才有", "", false),
        entry(111, "推荐应用", 11, "好玩的应用", "", false),
    });
}

// The base must end with "/", because paths are appended to it without one. Banner numbers run
// from 1 and name the picture files that generate() prepares.
core::Json HomeServant::popularize(const std::string& base) {
    auto banner = [&](int n, const char* title, const std::string& run, double start, double end) {
        return core::Json{{"id", n},
                          {"img_url", base + "images/home/banner_" + std::to_string(n) + ".png"},
                          {"describe_msg", title},
                          {"run_url", run},
                          {"start_time", start},
                          {"end_time", end}};
    };
    // Lies beyond the signed 32-bit range; a double holds it exactly.
    constexpr double kForever = 4102444800; // 2100-01-01
    return core::Json::array({
        banner(1, "新故事上架", "self://mainlist/" + std::to_string(kNewestID) + "/最新故事/newstory", 0,
               kForever),
        banner(2, "大专辑", "self://album/0/20010/大专辑/1", 0, kForever),
        banner(3, "活动介绍", "webview://" + base + "web/activity", 0, kForever),
        banner(4, "坏链接", "self://album/x/y", 0, kForever),
        banner(5, "已结束", "self://mainlist/" + std::to_string(kRanksID) + "/排行榜/rankstory", 0, 1),
    });
}

// Creates the folders itself and hands the pictures to the batch. The first folder that cannot be
// created ends the work with an error, leaving the later entries and the banners unadded.
core::Status HomeServant::generate(const std::string& dir, CoverArt::Batch& covers) {
    namespace fs = std::filesystem;
    for (const auto& e : entries()) {
        const uint32_t id = e.value("id", 0u);
        fs::path folder = fs::path(dir) / "images" / "home" / ("entry_" + std::to_string(id));
        std::error_code ec;
        // The error_code form reports a failure through ec instead of throwing. A folder that
        // already exists is not an error, so generating into the same directory again works.
        fs::create_directories(folder, ec);
        if (ec) return core::Error{"content_server", 1, "cannot create " + folder.string()};
        // The file is named by the size code alone, without an extension: the client replaces the
        // final "0" of the entry's address with "302" and so arrives at this path.
        covers.add({(folder / "302").string(), 302, 192, id, e.value("name", ""), CoverArt::Style::Tile, {}});
    }
    // What the banners show (their descriptions name what each one tests).
    constexpr const char* kCaptions[kBannerCount] = {"新故事上架啦", "三百个故事的大专辑", "亲子活动报名中",
                                                     "宝宝故事会", "本周排行榜"};
    // Banners lie directly in images/home, which exists by now because the loop above created the
    // entry folders beneath it. Numbers start at 1 while captions start at index 0, hence n - 1
    // below. The caption array needs kBannerCount texts, as a shorter list would leave null
    // pointers at its end.
    for (int n = 1; n <= kBannerCount; ++n) {
        fs::path path = fs::path(dir) / "images" / "home" / ("banner_" + std::to_string(n) + ".png");
        covers.add({path.string(),
                    640,
                    260,
                    static_cast<uint32_t>(40 + n),
                    kCaptions[n - 1],
                    CoverArt::Style::Banner,
                    {}});
    }
    return core::Status::success();
}

// Also installs the web pages that the web entries and one banner link to. The handlers keep the
// server's address, so the server must outlive them.
void HomeServant::install(ProtocolDispatch& dispatch, ContentServer& server) {
    ContentServer* host = &server;
    WebPages::install(server);
    dispatch.handleWup("story", "getHomePage", [host](const UniPacket& packet) {
        auto comm = packet.getObjectAttr<SComm>("req");
        if (!comm || comm->uLC != kStoryClientCode) return WupReply{1, "resp", nullptr};
        const std::string base = host->baseUrl() + "/";
        auto answer = std::make_shared<SGetHomePageResp>();
        answer->uStamp = kEntryStamp;
        answer->vecHomePages.emplace();
        // Entries go out unfiltered, including the retired and unknown types, since skipping those
        // is left to the client.
        for (const auto& e : entries()) {
            SHomePage page;
            page.uID = e.value("id", 0u);
            page.strName = e.value("name", "");
            page.eType = e.value("type", 0);
            page.uStamp = e.value("stamp", 0u);
            page.strIntro = e.value("intro", "");
            // Web entries name the server's own pages by path.
            page.strInfo = e.value("url", "");
            // The base URL has no trailing slash and the path brings its own, so "/web/mama"
            // becomes the base URL followed by "/web/mama". Entries with an empty url stay empty.
            if (page.strInfo.starts_with("/")) page.strInfo = host->baseUrl() + page.strInfo;
            page.bOnOff = e.value("onOff", false);
            page.sLogo = SPFile{};
            // Must match the folder name used in generate(). The final "0" is the place for the
            // client's size code.
            page.sLogo->strUrl = base + "images/home/entry_" + std::to_string(page.uID) + "/0";
            page.sLogo->uVer = 1;
            answer->vecHomePages->push_back(page);
        }
        return WupReply{0, "resp", answer};
    });

    // The check-in answer as the sample handlers give it, with the banners.
    dispatch.handlePlain("checkin", [host](const core::Json&) {
        return core::Json{{"ret", 100},
                          {"response_info",
                           {{"popularize", popularize(host->baseUrl() + "/")},
                            {"recommend", core::Json::array()},
                            {"splash", core::Json::array()},
                            {"update_type", 0},
                            {"url", host->baseUrl() + "/update"},
                            {"recommend_url", core::Json::object()},
                            {"msg", ""}}}};
    });
}

} // namespace content_server
