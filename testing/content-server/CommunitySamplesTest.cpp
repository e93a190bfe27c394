// The program's community samples as the app meets them over HTTP: the message centre's polls hand out
// distinct pages newest first and then nothing, comment lists page by the last id down to an empty page
// (a posted comment never comes twice), and every photo wall's addresses answer pictures of their size.
#include "testing/content-server/CommunitySamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/Json.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/MessageServant.h"

namespace content_server {
namespace {

class CommunitySamplesTest : public ServantSuite {
protected:
    static void SetUpTestSuite() {
        SampleData::Options options;
        options.fullCommunity = true;
        startServer(options);
    }

    // Every page of a recording's comments, following the last id of each page until an empty one.
    static std::vector<core::Json> commentPages(int64_t story, int64_t* total) {
        std::vector<core::Json> pages;
        int64_t last = 0;
        for (int guard = 0; guard < 20; ++guard) {
            auto reply = command(530, {{"story_id", story}, {"last", last}, {"limit", 99}}, {.user = 0});
            EXPECT_EQ(reply.value("ret", -1), 0) << reply;
            const auto& page = reply["response"]["comments"];
            *total = reply["response"].value("total", int64_t{-1});
            pages.push_back(page);
            if (page.empty()) break;
            last = page.back()["id"].get<int64_t>();
        }
        return pages;
    }
    // The bytes of a picture address of this server, when it answers a PNG; its width in `width`.
    static std::optional<std::string> picture(const std::string& url, uint32_t* width = nullptr) {
        const std::string base = server_->baseUrl();
        if (url.rfind(base + "/", 0) != 0) return std::nullopt;
        auto res = client().Get(url.substr(base.size()));
        if (!res || res->status != 200 || res->get_header_value("Content-Type") != "image/png")
            return std::nullopt;
        const std::string& b = res->body;
        if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
        if (width) {
            *width = 0;
            for (int i = 16; i < 20; ++i)
                *width = (*width << 8) | static_cast<unsigned char>(b[static_cast<size_t>(i)]);
        }
        return b;
    }
    static bool hasLatinLetter(const std::string& text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    }
};

TEST_F(CommunitySamplesTest, TheMessageCentreHandsOutDistinctPagesNewestFirstThenNothing) {
    std::vector<size_t> sizes;
    std::vector<core::Json> all;
    for (int poll = 0; poll < 5; ++poll) {
        auto reply = command(MessageServant::kPollCID, {{"limit", 99}});
        ASSERT_EQ(reply.value("ret", -1), 0) << reply;
        const auto& response = reply["response"];
        EXPECT_EQ(response["total"], CommunitySamples::kMessages) << "poll " << poll;
        EXPECT_EQ(response["count"], response["msgs"].size());
        sizes.push_back(response["msgs"].size());
        for (const auto& m : response["msgs"])
            all.push_back(m);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{15, 15, 10, 0, 0}));

    std::set<int64_t> ids;
    std::set<std::string> senders;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& m = all[i];
        SCOPED_TRACE(m.dump());
        ids.insert(m["id"].get<int64_t>());
        if (i > 0) EXPECT_LE(m["ctime"], all[i - 1]["ctime"]) << "newest first across pages";
        EXPECT_FALSE(m["text"].get<std::string>().empty());
        EXPECT_FALSE(hasLatinLetter(m["text"]));
        const std::string icon = m["icon"];
        if (m["type"] == 1) {
            senders.insert(m["title"]);
            EXPECT_TRUE(picture(icon)) << "a sender's avatar";
            // The comment the message is about is on the recording's list: the reply goes to it.
            const auto comments = MessageServant::shared().comments(m["story_id"].get<int32_t>());
            EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [&](const core::Json& c) {
                return c["id"] == m["ex"] && c["msg"] == m["text"] && c["user"] == m["send_user"];
            }));
        } else {
            EXPECT_EQ(m["type"], 2);
            EXPECT_TRUE(icon.empty() || picture(icon)) << "a notice's picture, or the app's own";
            // A tap on a notice opens its recording, under the name the notice gives it.
            auto info = command(MessageServant::kStoryInfoCID, {{"id", m["story_id"].get<uint32_t>()}});
            const auto& story = info["response"]["story"];
            if (m["text"].get<std::string>().find("《") != std::string::npos)
                EXPECT_NE(m["text"].get<std::string>().find("《" + story.value("name", "?") + "》"),
                          std::string::npos);
            EXPECT_TRUE(picture(story.value("picurl", "") + "0")) << story;
            EXPECT_EQ(story["user"]["id"], 4242) << "the caller's own recording";
            EXPECT_FALSE(story["user"]["photos"].empty());
        }
    }
    EXPECT_EQ(ids.size(), CommunitySamples::kMessages);
    EXPECT_GE(senders.size(), 10u) << "varied users";

    // Another user gets the samples of his own; a failed poll hands out nothing.
    MessageServant::shared().failNext(MessageServant::kPollCID, 3);
    EXPECT_EQ(command(MessageServant::kPollCID, {{"limit", 99}}, {.user = 4343})["ret"], 3);
    auto other = command(MessageServant::kPollCID, {{"limit", 5}}, {.user = 4343});
    EXPECT_EQ(other["response"]["count"], 5);
    EXPECT_EQ(other["response"]["total"], CommunitySamples::kMessages);
}

TEST_F(CommunitySamplesTest, CommentPagesFollowTheLastIdDownToAnEmptyPage) {
    // Recordings with many comments, with one page or less, and with none (found among the entries).
    std::vector<int64_t> stories = {CommunitySamples::kMessageRecordings[0]};
    int64_t few = 0, none = 0;
    for (int64_t id = ContestCatalogue::kRunningContest * 1000 + 1;
         id < ContestCatalogue::kRunningContest * 1000 + 61; ++id) {
        const int32_t n = CommunitySamples::commentCount(id);
        if (!few && n > 0 && n < static_cast<int32_t>(CommunitySamples::kCommentPage)) few = id;
        if (!none && n == 0) none = id;
    }
    ASSERT_TRUE(few && none);
    stories.push_back(few);
    stories.push_back(none);
    const ContestCatalogue contests(1500000000, "", server_->baseUrl());
    for (int64_t story : stories) {
        SCOPED_TRACE(story);
        int64_t total = -1;
        const auto pages = commentPages(story, &total);
        EXPECT_EQ(total, CommunitySamples::commentCount(story));
        if (auto entry = contests.entryWithID(story)) EXPECT_EQ((*entry)["comment_count"], total);
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(pages.back().empty()) << "the pages end with an empty one";
        std::vector<core::Json> all;
        for (size_t p = 0; p < pages.size(); ++p) {
            EXPECT_LE(pages[p].size(), CommunitySamples::kCommentPage);
            if (p + 2 < pages.size())
                EXPECT_EQ(pages[p].size(), CommunitySamples::kCommentPage) << "only the last is short";
            all.insert(all.end(), pages[p].begin(), pages[p].end());
        }
        EXPECT_EQ(static_cast<int64_t>(all.size()), total);
        std::set<int64_t> ids;
        for (size_t i = 0; i < all.size(); ++i) {
            const auto& c = all[i];
            ids.insert(c["id"].get<int64_t>());
            if (i > 0) {
                EXPECT_LT(c["id"], all[i - 1]["id"]);
                EXPECT_LE(c["ctime"], all[i - 1]["ctime"]);
            }
            EXPECT_EQ(c["del"], 0);
            EXPECT_FALSE(hasLatinLetter(c["msg"]));
            EXPECT_TRUE(picture(c["icon"])) << c["icon"];
            if (c.contains("reply_id")) {
                // A reply answers an older comment of the same list, by its author's name.
                auto target = std::find_if(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end(),
                                           [&](const core::Json& t) { return t["id"] == c["reply_id"]; });
                ASSERT_NE(target, all.end()) << c;
                EXPECT_EQ((*target)["name"], c["reply_name"]);
                EXPECT_EQ((*target)["user"], c["reply_user"]);
            }
        }
        EXPECT_EQ(static_cast<int64_t>(ids.size()), total) << "no comment twice";
    }

    // A contest entry's page (command 517) is the entry as listed, with the comments' count.
    auto info = command(MessageServant::kStoryInfoCID, {{"id", static_cast<uint32_t>(few)}});
    const auto& entry = info["response"]["story"];
    const auto listed = *contests.entryWithID(few);
    for (const char* key : {"id", "name", "gameid", "intro", "picurl"})
        EXPECT_EQ(entry[key], listed[key]) << key;
    EXPECT_EQ(entry["user"]["name"], listed["user"]["name"]);
    EXPECT_EQ(entry["comment_count"], CommunitySamples::commentCount(few));
    EXPECT_TRUE(picture(entry["user"].value("figure", ""))) << entry["user"];

    // A posted comment leads the first page and does not come back on a later one.
    const int64_t story = CommunitySamples::kMessageRecordings[0];
    auto posted = command(MessageServant::kPostCommentCID, {{"msg", "我也来讲一个"}, {"story_id", story}});
    ASSERT_EQ(posted.value("ret", -1), 0) << posted;
    int64_t total = 0;
    const auto pages = commentPages(story, &total);
    EXPECT_EQ(total, CommunitySamples::kMostComments + 1);
    ASSERT_FALSE(pages[0].empty());
    EXPECT_EQ(pages[0][0]["id"], posted["response"]["id"]);
    size_t seen = 0;
    for (const auto& page : pages)
        for (const auto& c : page)
            seen += c["id"] == posted["response"]["id"] ? 1 : 0;
    EXPECT_EQ(seen, 1u);
}

TEST_F(CommunitySamplesTest, EveryPhotoWallAddressAnswersAPictureOfItsSize) {
    struct Case {
        const char* what;
        int64_t cid;
        core::Json request;
        int64_t user;
    };
    const int64_t author = ContestCatalogue::kFirstAuthor + 3;
    const Case cases[] = {
        {"the signed-in user's own wall", 524, core::Json::object(), 4242},
        {"another user's wall", 524, {{"user", author}}, 4242},
        {"an author's page", 518, {{"user", author}}, 4242},
        {"the star user's page", 518, {{"user", 7}}, 4242},
    };
    std::map<int64_t, std::string> firstUrlOf;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reply = command(c.cid, c.request, {.user = c.user});
        ASSERT_EQ(reply.value("ret", -1), 0) << reply;
        const auto& photos = c.cid == 524 ? reply["response"]["photos"] : reply["response"]["user"]["photos"];
        ASSERT_GE(photos.size(), 3u);
        EXPECT_LT(photos.size(), 8u) << "room for an upload";
        std::set<int64_t> ids;
        std::set<std::string> pictures;
        int covers = 0;
        for (size_t i = 0; i < photos.size(); ++i) {
            const auto& p = photos[i];
            ids.insert(p["id"].get<int64_t>());
            covers += p["default"] == 1 ? 1 : 0;
            // A wall's oldest photo of four or more was held back by review; a page's strip lists no state.
            if (c.cid == 524) {
                const int expected = photos.size() >= 4 && i + 1 == photos.size() ? 1 : 0;
                EXPECT_EQ(p["state"], expected) << "photo " << i << " of " << photos.size();
            }
            uint32_t width = 0;
            auto full = picture(p["url"], &width);
            ASSERT_TRUE(full) << p["url"];
            EXPECT_EQ(width, 480u);
            pictures.insert(*full);
            EXPECT_TRUE(picture(p["zoomurl"].get<std::string>() + "210", &width)) << p["zoomurl"];
            EXPECT_EQ(width, 210u);
        }
        EXPECT_EQ(ids.size(), photos.size());
        EXPECT_EQ(pictures.size(), photos.size()) << "no picture twice on a wall";
        EXPECT_EQ(covers, 1);
        if (c.cid == 524 && c.request.empty() && photos.size() >= 4) {
            const auto refused = command(526, {{"id", photos.back()["id"]}}, {.user = c.user});
            EXPECT_EQ(refused.value("ret", -1), 3) << "a photo held back is no cover";
        }
        if (c.cid == 518) {
            const int64_t user = c.request["user"];
            EXPECT_FALSE(reply["response"]["user"].value("name", "").empty());
            EXPECT_TRUE(picture(reply["response"]["user"].value("figure", ""))) << "the avatar";
            if (firstUrlOf.count(user))
                EXPECT_EQ(photos[0]["url"], firstUrlOf[user]) << "the page shows the wall";
        } else {
            firstUrlOf[c.request.value("user", c.user)] = photos[0]["url"];
        }
    }
    // The author's entries carry the same pictures as the author's wall.
    const ContestCatalogue contests(1500000000, "", server_->baseUrl());
    auto profile = contests.author(author);
    ASSERT_TRUE(profile);
    EXPECT_EQ((*profile)["name"], ContestCatalogue::authorName(3));
    EXPECT_EQ((*profile)["photos"][0], firstUrlOf[author]);
    for (const auto& p : (*profile)["photos"])
        EXPECT_TRUE(picture(p.is_string() ? p.get<std::string>() : p["url"].get<std::string>()));
}

} // namespace
} // namespace content_server
