/*
 * Makes up community data for the content server: comments under recordings, a message list, and
 * photo walls with their pictures. Everything is computed from the story or user number and the
 * given time, without randomness or stored state, so equal arguments give equal results. The
 * message list is assembled from the same comments that a recording shows, so ids, authors and
 * times agree between the two. Photo walls refer to pictures by a shared path stem, which also
 * names the files that the picture generation requests.
 */
#include "testing/content-server/CommunitySamples.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/StoryTexts.h"

namespace content_server {

namespace {

// What parents and children write under a recording.
constexpr const char* kCommentTexts[] = {
    "讲得真好听，声音很可爱！",
    "宝宝听了三遍还要听，谢谢小主播～",
    "发音好标准呀，给你点个赞！",
    "故事讲得有声有色，像真的一样。",
    "我家孩子每天睡前都要听这个。",
    "小兔子的声音学得太像了，哈哈。",
    "语速刚刚好，小朋友都听得懂。",
    "加油！下次比赛一定拿第一名。",
    "听完故事，宝宝自己也要讲一遍。",
    "好温柔的声音，听着就想睡觉了。",
    "这个故事我们幼儿园老师也讲过。",
    "背景音乐选得真好，很有感觉。",
    "小小年纪讲得这么流利，真棒！",
    "已经分享给班级群里的小朋友了。",
    "最喜欢结尾那一句，太有意思了。",
    "宝宝说想和你做好朋友。",
    "每一个角色的声音都不一样，好厉害。",
    "听得我们全家都笑了。",
    "期待你的下一个故事！",
    "讲到大灰狼的时候宝宝都紧张了，哈哈。",
};
// Answers to an earlier comment.
constexpr const char* kReplyTexts[] = {
    "谢谢你的鼓励！",         "是呀，我家宝宝也最喜欢这一段。", "我们也是每天晚上都听呢。",
    "谢谢，我会继续努力的！", "一起加油，下次比赛见～",         "哈哈，被你发现了。",
};
// System notices; "%s" is a recording's name.
constexpr const char* kNoticeTexts[] = {
    "你的作品《%s》通过了审核，快去看看大家的评论吧。",
    "恭喜！你的作品《%s》进入了本周最热作品榜。",
    "「春天的故事会」正在报名，快来讲一个关于春天的故事吧！",
    "你的作品《%s》收到了十个赞，继续加油哦。",
    "今晚八点，睡前故事马拉松第二晚开始啦。",
    "你的作品《%s》被编辑推荐到首页啦！",
    "「夏日儿歌大赛」两天后开始，先准备一首好听的儿歌吧。",
    "你的作品《%s》已被一百位小朋友收听。",
};

// Takes a zero-based author index; adding kFirstAuthor gives the same number that comments carry
// as "user".
std::string avatarOf(const std::string& baseUrl, int32_t authorIndex) {
    return baseUrl + "/images/contest/avatar_" +
           std::to_string(ContestCatalogue::kFirstAuthor + authorIndex) + ".png";
}

// Replaces only the first "%s" and is not printf formatting, so a percent sign in the name does no
// harm. A text without the placeholder comes back unchanged.
std::string fill(const char* format, const std::string& name) {
    std::string text = format;
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// Gives each story a block of 64 ids; story 3 starts at 192, so its comments begin at 193. The
// double remainder maps negative stories into range (-1 becomes 999999), and the largest result,
// 63999936, fits an int32_t. A list of more than 64 comments would run into the next story's ids,
// and stories a million apart share a block.
int32_t commentBase(int64_t story) {
    return static_cast<int32_t>((story % 1000000 + 1000000) % 1000000) * 64;
}

} // namespace

std::string CommunitySamples::recordingName(int64_t story) {
    const auto texts = StoryTexts::all();
    // Negative stories count as 0, and larger ones wrap around the list of texts, which must not
    // be empty.
    return texts[static_cast<size_t>(std::max<int64_t>(story, 0)) % texts.size()].title;
}

// The message recordings get fixed counts so that the message list has enough to draw on; other
// stories get 0 to 44 from a hash of their number. The multiplication is unsigned, so its overflow
// simply wraps.
int32_t CommunitySamples::commentCount(int64_t story) {
    if (story == kMessageRecordings[0]) return kMostComments;
    if (story == kMessageRecordings[1]) return 26;
    if (story == kMessageRecordings[2]) return 13;
    uint64_t h = static_cast<uint64_t>(story) * 0x9E3779B97F4A7C15u;
    h ^= h >> 29;
    // About one recording in seven has no comment yet.
    return h % 7 == 0 ? 0 : static_cast<int32_t>((h >> 8) % 45);
}

std::vector<core::Json> CommunitySamples::comments(int64_t story, const std::string& baseUrl, int64_t now) {
    const int32_t n = commentCount(story);
    const auto seed = static_cast<uint64_t>(story);
    std::vector<core::Json> list;
    // The newest comment is 300 to 1199 seconds old, and each following one is another 600 to 5999
    // seconds older. The list is therefore strictly newest first, which messages() relies on when
    // it takes from the front.
    int64_t ctime = now - 300 - static_cast<int64_t>(seed % 900);
    for (int32_t k = 0; k < n; ++k) {
        const auto author =
            static_cast<int32_t>((seed * 13 + static_cast<uint64_t>(k) * 7) % ContestCatalogue::kAuthors);
        // Ids fall as k rises, so a newer comment has the higher id: with 26 comments the first
        // gets base + 26 and the last base + 1.
        core::Json c = {
            {"id", commentBase(story) + (n - k)},
            {"user", ContestCatalogue::kFirstAuthor + author},
            {"name", ContestCatalogue::authorName(author)},
            {"msg", kCommentTexts[(seed + static_cast<uint64_t>(k) * 3) % std::size(kCommentTexts)]},
            {"icon", avatarOf(baseUrl, author)},
            {"ctime", ctime},
            {"del", 0}};
        list.push_back(std::move(c));
        // Comments come closer together when a recording is new: from minutes apart to hours apart.
        ctime -= 600 + static_cast<int64_t>((static_cast<uint64_t>(k) * 2654435761u + seed) % 5400);
    }
    // Every fourth comment answers one a little older than itself.
    for (int32_t k = 1; k < n; k += 4) {
        // The target lies one to three places further on, which means older: 1 answers 3, 5
        // answers 8, 9 answers 10. Replies sit at every fourth index starting from 1 and targets
        // never do, so no reply answers another reply. Targets rise with k, so the first one past
        // the end finishes the loop.
        const int32_t target = k + 1 + k % 3;
        if (target >= n) break;
        auto& c = list[static_cast<size_t>(k)];
        const auto& t = list[static_cast<size_t>(target)];
        // Nobody answers their own comment; such an entry stays an ordinary one.
        if (c["user"] == t["user"]) continue;
        c["msg"] = kReplyTexts[static_cast<size_t>(k / 4) % std::size(kReplyTexts)];
        c["reply_id"] = t["id"];
        c["reply_user"] = t["user"];
        c["reply_name"] = t["name"];
    }
    return list;
}

std::vector<core::Json> CommunitySamples::messages(const std::string& baseUrl, int64_t now) {
    // The newest comments on the user's recordings, taken in turn, with a notice between every four.
    std::vector<std::vector<core::Json>> onRecordings;
    for (int32_t r : kMessageRecordings)
        onRecordings.push_back(comments(r, baseUrl, now));
    std::vector<core::Json> out;
    size_t taken[std::size(kMessageRecordings)] = {};
    size_t notice = 0;
    int64_t noticeTime = now - 1800;
    // Ends at kMessages or as soon as the recording whose turn it is has no comments left, so the
    // result can be shorter.
    while (out.size() < kMessages) {
        // Positions 4, 9, 14 and so on become notices. The notice counter picks both the text and
        // the recording, each wrapping around its own table.
        if (out.size() % 5 == 4) {
            const int32_t story = kMessageRecordings[notice % std::size(kMessageRecordings)];
            const char* format = kNoticeTexts[notice % std::size(kNoticeTexts)];
            // Notices about a contest carry its banner; the others show the app's own picture.
            const bool contest = std::string(format).find("%s") == std::string::npos;
            out.push_back(
                {{"type", 2},
                 {"title", ""},
                 {"text", fill(format, recordingName(story))},
                 {"icon", contest ? baseUrl + "/images/contest/contest_" +
                                        std::to_string(notice % 2 ? ContestCatalogue::kUpcomingContest
                                                                  : ContestCatalogue::kRunningContest) +
                                        ".png"
                                  : std::string()},
                 {"ctime", noticeTime},
                 {"story_id", story},
                 {"ex", 0},
                 {"ex1", 0},
                 {"send_user", 0}});
            ++notice;
            // Notices lie seven hours apart, the first half an hour before now.
            noticeTime -= 7 * 3600;
            continue;
        }
        const size_t r = out.size() % std::size(kMessageRecordings);
        const auto& list = onRecordings[r];
        if (taken[r] >= list.size()) break;
        // The count is raised here, so the test below already includes this comment: the third,
        // sixth and so on taken from a recording qualify even without a reply id.
        const auto& c = list[taken[r]++];
        // A reply to a comment of the user's own (the sample marks every other one so) says so.
        const bool toMine = c.contains("reply_id") || taken[r] % 3 == 0;
        // "ex" is the comment's own id. "ex1" is the id it answers, the id just below its own when
        // it merely qualifies by count, or 0 otherwise.
        out.push_back({{"type", 1},
                       {"title", c["name"]},
                       {"text", c["msg"]},
                       {"icon", c["icon"]},
                       {"ctime", c["ctime"]},
                       {"story_id", kMessageRecordings[r]},
                       {"ex", c["id"]},
                       {"ex1", toMine ? c.value("reply_id", c["id"].get<int32_t>() - 1) : 0},
                       {"send_user", c["user"]}});
    }
    // Comments and notices were interleaved by position, not by time, so they are put newest first
    // here. Entries with equal times keep the order they were built in.
    std::stable_sort(out.begin(), out.end(), [](const core::Json& a, const core::Json& b) {
        return a["ctime"].get<int64_t>() > b["ctime"].get<int64_t>();
    });
    // Ids are given only after sorting, so that the newest message has the highest: of 30 messages
    // the first gets 30 and the last 1.
    for (size_t i = 0; i < out.size(); ++i)
        out[i]["id"] = static_cast<int32_t>(out.size() - i);
    return out;
}

std::vector<CommunitySamples::WallPhoto> CommunitySamples::wall(int64_t user) {
    const auto u = static_cast<uint64_t>(user < 0 ? -user : user);
    // Three to seven photos. For user 1 the remainder is 2, which gives 5; with 24 pictures the
    // cover is 17 and the others are 0, 7, 14 and 21.
    const size_t count = 3 + static_cast<size_t>((u * 7) % 5);
    std::vector<WallPhoto> photos;
    // The cover is one of the scenes (pictures 2, 5, 8, ...): pages lay their white captions over its
    // lower part, which a scene's ground keeps dark enough, where a drawing's white paper would not.
    const uint64_t cover = 3 * ((u * 5) % (kWallPictures / 3)) + 2;
    for (size_t n = 0; n < count; ++n) {
        // Steps of 7 through 24 pictures: no picture twice on one wall.
        const auto k = static_cast<uint32_t>((cover + n * 7) % kWallPictures);
        // Each user has ten ids, enough for the at most seven photos: user 1 gets 1000010 to
        // 1000014. Users ten million apart share the same ids. The first photo is the cover.
        photos.push_back({static_cast<uint32_t>(1000000 + (u % 10000000) * 10 + n), wallPicture(k), n == 0});
    }
    return photos;
}

// Relative and without an extension, because it serves both as a path below the data folder and as
// the stem of the web addresses.
std::string CommunitySamples::wallPicture(uint32_t k) {
    return "images/photowall/wall_" + std::to_string(k);
}

std::string CommunitySamples::photoUrl(const std::string& baseUrl, const std::string& stem) {
    return baseUrl + "/" + stem + ".png";
}

std::string CommunitySamples::zoomUrl(const std::string& baseUrl, const std::string& stem) {
    // The address ends in an open "size=" parameter, so a value has to be appended before use.
    return baseUrl + "/" + stem + "_icon.png?size=";
}

// The returned status covers only the creation of the folder; the pictures are just added to the
// batch.
core::Status CommunitySamples::generatePictures(const std::string& dir, CoverArt::Batch& covers) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "images" / "photowall", ec);
    if (ec) return core::Error{"content_server", 1, "cannot create the photo wall folder in " + dir};
    // The rule below that every third picture, starting at 2, is a scene must match the cover
    // choice in wall(); changing one without the other would put drawings on covers.
    for (uint32_t k = 0; k < kWallPictures; ++k) {
        // Two drawings for every scene: walls are mostly what the children drew.
        const auto style = k % 3 == 2 ? CoverArt::Style::Photo : CoverArt::Style::Drawing;
        const std::string stem = (fs::path(dir) / wallPicture(k)).string();
        // The two entries differ only in file name and size, and the "_icon" name must match what
        // zoomUrl() builds.
        covers.add({stem + ".png", 480, 480, 300 + k * 11, "", style, {}});
        covers.add({stem + "_icon.png", 210, 210, 300 + k * 11, "", style, {}});
    }
    return core::Status::success();
}

} // namespace content_server
