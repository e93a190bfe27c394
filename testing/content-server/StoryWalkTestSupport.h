/*
 * Follows the server's answers from three roots (home entries, age plans, search) down to single
 * stories and files, checking each step with gtest expectations. The list walkers page through
 * their function and pass what they find to walkListedAlbum(), walkStoryx() or walkCourse(), which
 * end in walkStory() and the address checks. Maps and sets kept in the fixture make the walk
 * finite and affordable: an album opens once, an address is fetched once, and a story met again is
 * compared with its first sighting. Most checks record a failure and go on, so that one run
 * reports many faults.
 */
#pragma once
// A walk of the story protocol's side of the sample data, as the app walks it: every list the content server
// answers over the story servant (home entries, age plans, categories and their recommended stories, albums
// page by page, newest albums, search by every hot word, rank lists of every period, collections, courses
// and specialists, radios with their stories and programme) and every id and address in them, followed to
// its own call:
//
//     class MyWalk : public StoryWalkSuite {};
//     TEST_F(MyWalk, ...) { walkEverything(); EXPECT_GT(storiesSeen(), 1000u); }
//
// What must hold: every album id opens (getAlbum) with the name the list gave and its stories
// (getAlbumStorys, all pages: as many as the album says), and a story listed with its album is among them; a
// story id is the same story everywhere (name, length, media, kind); every audio address is an MP3 whose
// decoded length is the story's announced seconds (rounded down, within a second); every video address
// answers an MP4 that decodes to a picture and sound of the announced length (what it shows and sounds is
// kept, for the suites to judge: a test pattern, a tone); every picture address (a sized address "…/0" asked
// at the size the client asks) answers a PNG; every lyric address answers lyrics whose lines start inside the
// story; the live stream answers MP3 frames. A failure names the address or id and the list where it was
// found.
//
// Thread contract: the test's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/protocol/wire/HomeStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "app/protocol/wire/RadioCourseStructures.h"
#include "app/protocol/wire/StoryServantCommon.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/VideoDecodeTestSupport.h"

namespace content_server {

// The walk's records are plain members, and gtest builds a new fixture object for each test, so
// every test starts with nothing seen. The server is reached through static members and outlives
// the single test.
class StoryWalkSuite : public ContentServerSuite {
protected:
    // What a video address showed and sounded.
    struct VideoSeen {
        double headerSeconds = 0; // the movie header's length
        double seconds = 0;       // the decoded streams' length
        bool testPattern = false; // its first picture is the clips' colour bars
        double toneShare = 0;     // toneShare(): near 1 for a pure tone
        std::string where;        // the first list that named it
    };
    // What a story id is wherever it is listed.
    struct StorySeen {
        std::string name;
        uint32_t seconds = 0;
        int32_t type = 0;
        // The address of the first resource, which stands for the story's file when two sightings
        // are compared.
        std::string media;
        std::string where; // the first list that named it
    };
    // One album id's record. It exists from the first attempt to open the album, so `opened` has
    // to be checked before the name, count or stories mean anything.
    struct AlbumSeen {
        std::string name;
        uint32_t storyCount = 0;
        std::set<uint32_t> stories;
        bool opened = false;
    };

    // The common part of every request. `lastID` is the paging cursor: 0 asks for the start of a
    // list, otherwise it is the id of the last entry received. The walk of an age plan passes that
    // plan's id as `age`; the other walks leave the default.
    static SComm comm(uint32_t lastID = 0, uint32_t count = 99, int32_t pic = 0, uint32_t age = 99) {
        SComm c;
        c.uLC = kStoryClientCode;
        c.uLastID = lastID;
        c.uCount = count;
        c.ePic = pic;
        c.uAgeplanID = age;
        return c;
    }

    // Calls a story-servant function; its record (under "resp" or "rsp") when the return code is 0.
    template <typename Reply, typename Request>
    std::optional<Reply> call(const std::string& function, const Request& request, const std::string& where) {
        // These are EXPECTs followed by returns because gtest's ASSERT macros cannot be used in a
        // function that returns a value. The caller gets nothing after a failure that is already
        // reported, so it can skip its own checks quietly.
        const std::optional<UniPacket> reply = storyCall(function, request);
        EXPECT_TRUE(reply) << where << ": " << function << " did not answer";
        if (!reply) return std::nullopt;
        const int32_t ret = reply->attributes().intValueWithName("");
        EXPECT_EQ(ret, 0) << where << ": " << function << " failed";
        if (ret != 0) return std::nullopt;
        // Functions differ in the name their record goes under, so the second name is tried before
        // the record counts as absent.
        auto record = reply->getObjectAttr<Reply>("resp");
        if (!record) record = reply->getObjectAttr<Reply>("rsp");
        EXPECT_TRUE(record) << where << ": " << function << " answered no record";
        return record;
    }

    // ---- Addresses ----

    static std::string servedPath(const std::string& url) {
        // Cuts the server's own base address off, leaving what the test client can ask for. An
        // address that does not begin with the base gives an empty path, which callers take as
        // "not the server's".
        const std::string base = server_->baseUrl();
        if (url.rfind(base, 0) != 0) return {};
        return url.substr(base.size());
    }
    // The body at a served address (each address fetched once; nothing when fetched before or failed).
    std::optional<std::string> fetchOnce(const std::string& url, const std::string& where) {
        // The address is marked before it is asked for, so a dead one is reported at the first
        // list that names it and not again at each later one. An empty result therefore also means
        // "already checked", and callers must not count it as a failure.
        if (!fetched_.insert(url).second) return std::nullopt;
        const std::string path = servedPath(url);
        EXPECT_FALSE(path.empty()) << where << ": " << url << " is not the server's";
        if (path.empty()) return std::nullopt;
        auto res = client().Get(path);
        EXPECT_TRUE(res && res->status == 200) << where << ": " << url << " does not answer";
        if (!res || res->status != 200) return std::nullopt;
        return res->body;
    }
    // A picture address as the client asks for it: a sized address ("…/0") at `size`.
    void expectPicture(const std::string& url, const std::string& where, const char* size = "180") {
        // An ASSERT leaves this function alone; the caller goes on with its next check.
        ASSERT_FALSE(url.empty()) << where << ": no picture address";
        std::string asked = url;
        // Swaps the final "0" for the size: an address ending in "/0" asked at "180" ends in
        // "/180". Other addresses are asked as they stand. The sized address is what fetchOnce()
        // remembers, so the same picture at "180" and at "640" is fetched and checked twice.
        if (asked.size() > 2 && asked.compare(asked.size() - 2, 2, "/0") == 0)
            asked = asked.substr(0, asked.size() - 1) + size;
        // Compares the eight bytes of the PNG signature at position 0; the rest of the picture is
        // not decoded.
        if (auto body = fetchOnce(asked, where))
            EXPECT_EQ(body->rfind("\x89PNG\r\n\x1a\n", 0), 0u) << where << ": " << asked << " is no PNG";
    }
    // For records whose picture is optional: here an absent one is a failure. Where a picture may
    // be absent, the caller tests for it first.
    void expectPicture(const std::optional<SPFile>& file, const std::string& where,
                       const char* size = "180") {
        ASSERT_TRUE(file) << where << ": no picture";
        expectPicture(file->strUrl, where, size);
    }
    // The decoded length of an MP3 address (decoded once; 0 when it does not play).
    double audioSeconds(const std::string& url, const std::string& where) {
        // This lookup must come before fetchOnce(), which gives no body the second time; without
        // it a second listing of the same audio would measure 0 seconds.
        if (auto known = audioSeconds_.find(url); known != audioSeconds_.end()) return known->second;
        double seconds = 0;
        if (auto body = fetchOnce(url, where)) {
            const DecodedMp3 decoded = decodeMp3(*body);
            EXPECT_FALSE(decoded.failed) << where << ": " << url << " does not decode";
            seconds = decoded.seconds;
            // Kept for walkStory(), which compares it with the size the story announces.
            audioBytes_[url] = body->size();
        }
        // A failed fetch is remembered as 0 as well, so each story that uses the address fails in
        // expectAudioOf() under its own name.
        audioSeconds_[url] = seconds;
        return seconds;
    }
    // An audio that lasts what its list announces: whole seconds, rounded down as the player shows its
    // length (a list announcing a second more than the player shows would read 01:43 beside 01:42).
    void expectAudioOf(const std::string& url, uint32_t announced, const std::string& where) {
        // The window is lopsided because the announced length is rounded down. For 102 s
        // announced, a sound of 102.9 s passes and so does 101.9 s, while 101.7 s and 103.3 s
        // fail.
        const double seconds = audioSeconds(url, where);
        EXPECT_GT(seconds, 1.0) << where << ": " << url << " plays for no time";
        EXPECT_LT(seconds, announced + 1.2)
            << where << ": " << url << " is longer than the " << announced << " s announced";
        EXPECT_GT(seconds, announced - 0.2)
            << where << ": " << url << " is shorter than the " << announced << " s announced";
    }
    // A video address answers an MP4 (its "ftyp" box) that decodes, a picture and sound, for the length the
    // list announces (its header's and its streams' alike). What it shows and sounds is kept (videos()).
    void expectVideoOf(const std::string& url, uint32_t announced, const std::string& where) {
        // Fetching and decoding happen once for each address, but the length checks below run on
        // every call, so two lists that announce different lengths for one video are both held to
        // it.
        if (!videos_.count(url)) {
            VideoSeen seen;
            seen.where = where;
            if (auto body = fetchOnce(url, where)) {
                EXPECT_EQ(body->substr(4, 4), "ftyp") << where << ": " << url << " is no MP4";
                seen.headerSeconds = mp4Seconds(*body);
                // The decoder reads from a path, so the body goes to a file first. One name serves
                // all videos because the walk handles them one after another.
                const auto file = root_->path() / "walked-video.mp4";
                // The stream is a temporary that closes at the end of this statement, so the file
                // is complete before decodeVideo() opens it.
                std::ofstream(file, std::ios::binary | std::ios::trunc) << *body;
                const DecodedVideo decoded = decodeVideo(file.string());
                EXPECT_FALSE(decoded.failed)
                    << where << ": " << url << " does not decode to picture and sound";
                seen.seconds = decoded.seconds;
                seen.testPattern = looksLikeTestPattern(decoded);
                seen.toneShare = toneShare(decoded);
            }
            // Stored even when the fetch failed. Its lengths are then 0, and the checks below fail
            // for each list that names the address.
            videos_[url] = seen;
        }
        const VideoSeen& seen = videos_[url];
        EXPECT_GT(seen.headerSeconds, 1.0) << where << ": " << url << " has no length";
        // Header and streams are measured apart, since a header can state a length that the
        // streams do not have. With 93 s announced, both must lie between 92 and 94 s.
        EXPECT_NEAR(seen.headerSeconds, announced, 1.0)
            << where << ": " << url << " announced " << announced << " s";
        EXPECT_NEAR(seen.seconds, announced, 1.0)
            << where << ": " << url << " decodes to another length than the " << announced << " s announced";
    }
    // The length of an MP4 from its movie header ("mvhd": time scale and duration), 0 without one.
    static double mp4Seconds(const std::string& mp4) {
        // Looks for the box by its name instead of walking the box tree. The last byte needed is
        // the end of the duration, 24 bytes after the start of the name, hence the bound.
        const size_t at = mp4.find("mvhd");
        if (at == std::string::npos || at + 24 > mp4.size()) return 0;
        // Reads four bytes, highest first. The cast to unsigned char keeps a byte of 0x80 or more
        // from being sign-extended into the upper bits.
        auto be32 = [&](size_t i) {
            return (static_cast<uint32_t>(static_cast<unsigned char>(mp4[i])) << 24) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(mp4[i + 1])) << 16) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(mp4[i + 2])) << 8) |
                   static_cast<uint32_t>(static_cast<unsigned char>(mp4[i + 3]));
        };
        const size_t box = at + 4; // version and flags, then (version 0) created, modified, scale, duration
        // Other versions lay the fields out with wider times, so the offsets below would read the
        // wrong bytes. The 0 given instead fails the length check in expectVideoOf().
        if (mp4[box] != 0) return 0;
        const uint32_t scale = be32(box + 12);
        // A time scale of 1000 with a duration of 93000 gives 93 s. The test for 0 avoids a
        // division by zero.
        return scale == 0 ? 0 : static_cast<double>(be32(box + 16)) / scale;
    }
    // A lyric address answers lines whose times start inside the story.
    void expectLyrics(const std::string& url, uint32_t seconds, const std::string& where) {
        // Lyrics already fetched are not checked again.
        auto body = fetchOnce(url, where);
        if (!body) return;
        size_t lines = 0;
        // Finds each line that starts with a bracket after a line break; a bracket at the very
        // start of the body is not looked at.
        for (size_t at = body->find("\n["); at != std::string::npos; at = body->find("\n[", at + 1)) {
            int minutes = 0, secs = 0;
            // Reading starts after the line break. "[01:23.45]" gives 1 and 23, so 83 s, with the
            // fraction ignored. A tag line such as "[ti:…]" has no two numbers and is skipped
            // without being counted.
            if (std::sscanf(body->c_str() + at + 1, "[%d:%d", &minutes, &secs) != 2) continue;
            ++lines;
            // A line may start in the story's last, partly announced second: with 102 s announced,
            // 102 passes and 103 fails.
            EXPECT_LT(minutes * 60 + secs, static_cast<int>(seconds) + 1)
                << where << ": " << url << " has a line after the story's end";
        }
        EXPECT_GT(lines, 0u) << where << ": " << url << " has no timed lines";
    }

    // ---- Records ----

    void walkStory(const SStory& s, const std::string& where, uint32_t albumID = 0) {
        // Carries the trail of lists, story id and name into every failure message below.
        const std::string here = where + " story " + std::to_string(s.uID) + " " + s.strName;
        ASSERT_NE(s.uID, 0u) << where;
        ASSERT_TRUE(s.vecRes && !s.vecRes->empty()) << here << ": no media";
        // The first resource is taken as the story's file; the others are held to the same address
        // further down.
        const std::string media = s.vecRes->front().strUrl;
        // try_emplace leaves an existing entry alone, so `seen` points at the first sighting, and
        // `first` tells whether this call made it.
        auto [seen, first] =
            stories_.try_emplace(s.uID, StorySeen{s.strName, s.uSeconds, s.eType, media, here});
        if (!first) {
            EXPECT_EQ(seen->second.name, s.strName)
                << here << " is named otherwise in " << seen->second.where;
            EXPECT_EQ(seen->second.seconds, s.uSeconds)
                << here << " lasts otherwise in " << seen->second.where;
            EXPECT_EQ(seen->second.media, media) << here << " plays otherwise in " << seen->second.where;
            EXPECT_EQ(seen->second.type, s.eType) << here << " is of another kind in " << seen->second.where;
        }
        // Must stay ahead of the early return: a story met again may come with another album, and
        // that pairing has to be recorded for the final check in walkEverything().
        if (albumID != 0) albumOfStory_.emplace(s.uID, albumID);
        // Pictures, media and lyrics are checked at the first sighting. Later ones are covered by
        // the comparisons above, as they must carry the same address and length.
        if (!first) return;
        EXPECT_FALSE(s.strName.empty()) << here << ": no name";
        expectPicture(s.sLogo, here + " logo");
        if (s.sPic) expectPicture(s.sPic, here + " picture", "640");
        for (const auto& r : *s.vecRes) {
            if (r.strUrl != media) ADD_FAILURE() << here << ": its qualities play different files";
        }
        // For stories, type 1 is a video and anything else is sound. Courses use the number the
        // other way round, see walkCourse().
        if (s.eType == 1) {
            expectVideoOf(media, s.uSeconds, here);
        } else {
            expectAudioOf(media, s.uSeconds, here);
            const uint32_t size = s.vecRes->front().uSize;
            // A size of 0 counts as not announced. The lookup with count() keeps a failed download
            // from adding an entry of 0 and failing a second time here.
            if (size != 0 && audioBytes_.count(media))
                EXPECT_EQ(size, audioBytes_[media]) << here << ": the size announced is not the file's";
        }
        if (s.sLrc) expectLyrics(s.sLrc->strUrl, s.uSeconds, here + " lyrics");
    }
    void walkStoryx(const SStoryx& x, const std::string& where) {
        // The story is recorded before its album opens. Opening the album then meets the same
        // story in its pages, and walkStory() compares the two sightings.
        walkStory(x.sStory, where, x.uAlbumID);
        // An album id of 0 means that the list names no album.
        if (x.uAlbumID == 0) return;
        walkAlbum(x.uAlbumID, where + " story " + std::to_string(x.sStory.uID));
        const auto album = albums_.find(x.uAlbumID);
        // An album that did not open has been reported by walkAlbum(); comparing with its empty
        // record would only add noise.
        if (album == albums_.end() || !album->second.opened) return;
        EXPECT_EQ(album->second.name, x.strAlbumName)
            << where << " story " << x.sStory.uID << " names its album " << x.uAlbumID << " otherwise";
        EXPECT_TRUE(album->second.stories.count(x.sStory.uID))
            << where << " story " << x.sStory.uID << " is not among its album " << x.uAlbumID << "'s stories";
    }
    // An album as a list gives it: its pictures, then the album itself.
    void walkListedAlbum(const SAlbum& a, const std::string& where) {
        const std::string here = where + " album " + std::to_string(a.uID) + " " + a.strName;
        // The album may have been opened earlier from another list. The comparison below uses the
        // stored record, so each list's name and count are still checked.
        walkAlbum(a.uID, where);
        const auto album = albums_.find(a.uID);
        if (album == albums_.end() || !album->second.opened) return;
        EXPECT_EQ(album->second.name, a.strName) << here << " opens under another name";
        EXPECT_EQ(album->second.storyCount, a.uStoryCount) << here << " opens with another story count";
    }
    // Opens an album (once): its record, its pictures and every page of its stories.
    void walkAlbum(uint32_t id, const std::string& where) {
        // Returns for an album that failed before, too, so its failure is reported once.
        if (albums_.count(id)) return;
        // The entry is made before the first call. The reference stays valid while other albums
        // are added, because std::map does not move its elements.
        AlbumSeen& seen = albums_[id];
        const std::string here = where + " album " + std::to_string(id);
        SGetAlbumReq request;
        request.uID = id;
        request.sComm = comm();
        const auto album = call<SAlbum>("getAlbum", request, here);
        // Leaves the entry with `opened` false, which is what other methods test for.
        if (!album) return;
        seen.name = album->strName;
        seen.storyCount = album->uStoryCount;
        EXPECT_FALSE(album->strName.empty()) << here << ": no name";
        expectPicture(album->sLogo, here + " logo");
        expectPicture(album->sPic, here + " picture", "640");
        uint32_t lastID = 0;
        std::vector<SStory> stories;
        // The paging pattern used throughout: ask, stop at an empty or failed reply, and go on
        // from the last id. For 150 stories in pages of 99 the replies hold 99, 51 and 0. The
        // limit of 20 ends the walk if the cursor is not honoured and the same page keeps coming.
        for (int pages = 0; pages < 20; ++pages) {
            SGetAlbumStorysReq page;
            page.uAlbumID = id;
            page.sComm = comm(lastID);
            const auto reply = call<SGetAlbumStorysResp>("getAlbumStorys", page, here);
            if (!reply || !reply->vecStorys || reply->vecStorys->empty()) break;
            EXPECT_EQ(reply->uTotal, album->uStoryCount) << here << ": the album's total is not its count";
            for (const auto& s : *reply->vecStorys) {
                // The set answers whether a story belongs to the album; the vector keeps order and
                // repeats for the count below.
                seen.stories.insert(s.uID);
                stories.push_back(s);
            }
            lastID = reply->vecStorys->back().uID;
        }
        // Set once the pages are in, whatever the checks below find, so a wrong count does not
        // hide the album from later comparisons.
        seen.opened = true;
        EXPECT_FALSE(stories.empty()) << here << " opens empty";
        // Counts the vector and not the set, so a story that turns up on two pages makes the
        // number too large.
        EXPECT_EQ(stories.size(), album->uStoryCount) << here << ": its pages hold another number of stories";
        for (const auto& s : stories) {
            walkStory(s, here, id);
            // Album and story types share their numbering, so they can be compared directly.
            EXPECT_EQ(s.eType, album->eType) << here << " story " << s.uID << " is not of its album's kind";
        }
    }

    // ---- Lists ----

    void walkAgesAndCategories() {
        // This function takes the common part itself as its request.
        const auto plans = call<SGetAgePlansResp>("getAgePlans", comm(), "age plans");
        ASSERT_TRUE(plans && plans->vecAgePlans && !plans->vecAgePlans->empty()) << "no age plans";
        for (const auto& plan : *plans->vecAgePlans) {
            const std::string here = "age " + std::to_string(plan.uID);
            expectPicture(plan.sLogo, here + " icon", "110");
            SGetCategorysReq request;
            request.uAgeID = plan.uID;
            // The plan's id goes into the common part as well as the request, and is handed on so
            // that the category's album and story calls carry the same age.
            request.sComm = comm(0, 99, 0, plan.uID);
            const auto categories = call<SGetCategorysResp>("getCategorys", request, here);
            // Ends the whole walk of the plans, not just this plan, when the reply has no category
            // list.
            ASSERT_TRUE(categories && categories->vecCategorys) << here;
            EXPECT_FALSE(categories->vecCategorys->empty()) << here << " has no categories";
            for (const auto& c : *categories->vecCategorys)
                walkCategory(c, here, plan.uID);
        }
    }
    void walkCategory(const SCategory& c, const std::string& where, uint32_t age) {
        const std::string here = where + " category " + std::to_string(c.uID) + " " + c.strName;
        expectPicture(c.sLogo, here, "110");
        uint32_t lastID = 0, listed = 0;
        for (int pages = 0; pages < 20; ++pages) {
            SGetAlbumsReq request;
            request.uCategoryID = c.uID;
            request.sComm = comm(lastID, 99, 0, age);
            const auto albums = call<SGetAlbumsResp>("getAlbums", request, here);
            if (!albums || !albums->vecAlbums || albums->vecAlbums->empty()) break;
            for (const auto& a : *albums->vecAlbums) {
                // Counts entries across all pages, so that a category with an empty first page
                // fails after the loop.
                ++listed;
                EXPECT_EQ(a.eType, c.eType) << here << " album " << a.uID << " is not of its category's kind";
                walkListedAlbum(a, here);
            }
            // The cursor is the album's id here, as the list holds albums.
            lastID = albums->vecAlbums->back().uID;
        }
        EXPECT_GT(listed, 0u) << here << " has no albums";
        SGetCategoryStorysReq recommended;
        recommended.uCategoryID = c.uID;
        recommended.sComm = comm(0, 99, 0, age);
        // Recommended stories are walked when there are some; a category without them passes.
        if (const auto stories = call<SGetCategoryStorysResp>("getCategoryStorys", recommended, here);
            stories && stories->vecStorys) {
            for (const auto& x : *stories->vecStorys)
                walkStoryx(x, here + " recommended");
        }
    }

    void walkHome() {
        const auto home = call<SGetHomePageResp>("getHomePage", comm(), "home");
        ASSERT_TRUE(home && home->vecHomePages && !home->vecHomePages->empty()) << "no home entries";
        for (const auto& e : *home->vecHomePages) {
            const std::string here = "home entry " + std::to_string(e.uID) + " " + e.strName;
            // Recorded before the switch, so homeTypes() also holds types that the walk does
            // nothing with.
            homeTypes_.insert(e.eType);
            // The entry's type decides which function its id belongs to. The home id is passed
            // along because the list calls ask for the contents of that one entry.
            switch (e.eType) {
            case 1:
                expectPicture(e.sLogo, here, "302");
                walkNewest(e.uID, here);
                break;
            case 2:
                expectPicture(e.sLogo, here, "302");
                walkRanks(e.uID, here);
                break;
            case 3:
                expectPicture(e.sLogo, here, "302");
                walkRadios(e.uID, here);
                break;
            case 9:
                expectPicture(e.sLogo, here, "302");
                walkCollections(e.uID, here);
                break;
            case 10:
                expectPicture(e.sLogo, here, "302");
                walkCourses(e.uID, here);
                break;
            case 5:
            case 6:
                expectPicture(e.sLogo, here, "302");
                // The page's body is not needed: fetchOnce() itself reports an address that does
                // not answer.
                fetchOnce(e.strInfo, here + " page");
                break;
            case 7:
            case 11:
                expectPicture(e.sLogo, here, "302");
                break;
            default:
                break; // retired and unknown types: the client skips them
            }
        }
    }

    // Pages through the entries of getHistory, each of which wraps an album under an id of its
    // own.
    void walkNewest(uint32_t homeID, const std::string& here) {
        uint32_t lastID = 0, listed = 0;
        for (int pages = 0; pages < 20; ++pages) {
            SGetHistoryReq request;
            request.uHomeID = homeID;
            request.sComm = comm(lastID);
            const auto reply = call<SGetHistorysResp>("getHistory", request, here);
            if (!reply || !reply->vecAlbums || reply->vecAlbums->empty()) break;
            for (const auto& h : *reply->vecAlbums) {
                ++listed;
                walkListedAlbum(h.sAlbum, here + " newest " + std::to_string(h.uID));
            }
            // The cursor is the entry's id, not the id of the album inside it; mixing them up
            // would skip or repeat entries.
            lastID = reply->vecAlbums->back().uID;
        }
        EXPECT_GT(listed, 0u) << here << " lists no albums";
    }

    // Serves several functions that share one request and reply shape, chosen by name. `expected`
    // is given where the list announced a count, as a collection does.
    void walkStoryxPages(const std::string& function, uint32_t id, const std::string& here,
                         std::optional<uint32_t> expected = std::nullopt) {
        uint32_t lastID = 0, listed = 0;
        for (int pages = 0; pages < 20; ++pages) {
            SGetStoryxsReq request;
            request.uID = id;
            request.sComm = comm(lastID);
            const auto reply = call<SGetStoryxsResp>(function, request, here);
            if (!reply || !reply->vecStorys || reply->vecStorys->empty()) break;
            for (const auto& x : *reply->vecStorys) {
                ++listed;
                walkStoryx(x, here);
            }
            // The id sits in the wrapped story; the outer record adds the album.
            lastID = reply->vecStorys->back().sStory.uID;
            // Asking again would bring the same list, and the count would grow with every round.
            if (function == "getRadioStorys") break; // one list, no pages
        }
        EXPECT_GT(listed, 0u) << here << " lists no stories";
        if (expected) EXPECT_EQ(listed, *expected) << here << " lists another number of stories";
    }

    void walkRanks(uint32_t homeID, const std::string& where) {
        // Each period is a list of its own, so the cursor starts again from 0 for each. An empty
        // period passes, as nothing is counted here.
        for (int32_t period : {1, 2, 3, 4}) {
            const std::string here = where + " rank " + std::to_string(period);
            uint32_t lastID = 0;
            for (int pages = 0; pages < 20; ++pages) {
                SGetRankStorysReq request;
                request.uHomeID = homeID;
                request.eID = period;
                request.sComm = comm(lastID);
                const auto reply = call<SGetStoryxsResp>("getRankStorys", request, here);
                if (!reply || !reply->vecStorys || reply->vecStorys->empty()) break;
                for (const auto& x : *reply->vecStorys)
                    walkStoryx(x, here);
                lastID = reply->vecStorys->back().sStory.uID;
            }
        }
    }

    void walkCollections(uint32_t homeID, const std::string& where) {
        uint32_t lastID = 0;
        for (int pages = 0; pages < 20; ++pages) {
            SGetCollectionsReq request;
            request.uHomeID = homeID;
            request.sComm = comm(lastID);
            const auto reply = call<SGetCollectionsResp>("getCollections", request, where);
            if (!reply || !reply->vecCollections || reply->vecCollections->empty()) break;
            for (const auto& c : *reply->vecCollections) {
                const std::string here = where + " collection " + std::to_string(c.uID) + " " + c.strName;
                expectPicture(c.sLogo, here + " logo");
                expectPicture(c.sPic, here + " picture", "640");
                SGetCollectionReq one;
                one.uID = c.uID;
                one.sComm = comm();
                // The collection is opened by its id alone and must agree with its list entry. If
                // the call fails, its stories are still walked below.
                if (const auto opened = call<SCollection>("getCollection", one, here)) {
                    EXPECT_EQ(opened->strName, c.strName) << here << " opens under another name";
                    EXPECT_EQ(opened->uStoryCount, c.uStoryCount) << here << " opens with another count";
                }
                // Holds the number of stories in the pages to the count that the list entry
                // announces.
                walkStoryxPages("getCollectionStorys", c.uID, here, c.uStoryCount);
            }
            lastID = reply->vecCollections->back().uID;
        }
    }

    void walkCourse(const SCourse& c, const std::string& where) {
        const std::string here = where + " course " + std::to_string(c.uID) + " " + c.strName;
        // Entered before anything is followed. A specialist's course list leads back to this
        // course, and the recursion ends here.
        if (!courses_.insert(c.uID).second) return;
        expectPicture(c.strIcon, here + " icon");
        expectPicture(c.strPic, here + " picture");
        // For courses, type 1 is sound and the others are video, the reverse of stories.
        // `strAudio` carries the address in both cases.
        if (c.eType == 1) {
            expectAudioOf(c.strAudio, c.uSeconds, here);
        } else {
            expectVideoOf(c.strAudio, c.uSeconds, here);
        }
        if (c.vecStorys) {
            for (const auto& x : *c.vecStorys)
                walkStoryx(x, here);
        }
        SGetCourseDetailReq detail;
        detail.uID = c.uID;
        detail.sComm = comm(0, 20, 3);
        if (const auto d = call<SGetCourseDetailRsp>("getCourseDetail", detail, here))
            EXPECT_FALSE(d->strInfo.empty()) << here << ": no detail";
        // A specialist is opened at the first course that names them. The insertion comes second
        // in the condition, so it runs when there is a specialist to insert.
        if (c.sSpecialist && specialists_.insert(c.sSpecialist->uID).second) {
            const std::string who = here + " specialist " + std::to_string(c.sSpecialist->uID);
            expectPicture(c.sSpecialist->sIcon.strUrl, who);
            // 专家简介 opens the specialist's page in the in-app browser: a page about that person.
            if (auto html = fetchOnce(c.sSpecialist->strPage, who + " page"))
                EXPECT_NE(html->find(c.sSpecialist->strName), std::string::npos)
                    << who << ": " << c.sSpecialist->strPage << " is not the specialist's page";
            SGetSpecialistCourseReq request;
            request.uID = c.sSpecialist->uID;
            request.sComm = comm(0, 20, 3);
            if (const auto all = call<SGetSpecialistCourseRsp>("getSpecialistCourse", request, who)) {
                // The course that led here is expected to have company or at least itself: an
                // empty list is a failure.
                EXPECT_FALSE(all->opens.empty()) << who << " gives no courses";
                for (const auto& o : all->opens)
                    walkCourse(o, who);
                // The coming course is shown by its picture alone; it is not walked like an open
                // one.
                if (all->next) expectPicture(all->next->sCourse.strPic, who + " next course");
            }
        }
    }
    void walkCourses(uint32_t homeID, const std::string& where) {
        uint32_t lastID = 0, listed = 0;
        for (int pages = 0; pages < 20; ++pages) {
            SGetCoursesReq request;
            request.uHomeID = homeID;
            // Courses are asked for 20 at a time, so the limit of 20 pages allows 400 of them.
            request.sComm = comm(lastID, 20, 3);
            const auto reply = call<SGetCoursesRsp>("getCourses", request, where);
            if (!reply || reply->list.empty()) break;
            for (const auto& c : reply->list) {
                ++listed;
                walkCourse(c, where);
            }
            lastID = reply->list.back().uID;
        }
        EXPECT_GT(listed, 0u) << where << " lists no courses";
    }

    // The first bytes of the endless live stream: MP3 frames.
    void expectLiveStream(const std::string& url, const std::string& where) {
        // Does not go through fetchOnce(), which waits for the end of the body and would not
        // return from an endless stream.
        const std::string path = servedPath(url);
        ASSERT_FALSE(path.empty()) << where << ": " << url << " is not the server's";
        std::string head;
        // Returning false ends the request. With pieces of 3000 bytes it goes on at 3000 and 6000
        // and stops at 9000.
        auto res = client().Get(path, [&](const char* data, size_t length) {
            head.append(data, length);
            return head.size() < 8192;
        });
        // The bytes gathered decide, not `res`, because the request is broken off on purpose.
        ASSERT_GE(head.size(), 4096u) << where << ": " << url << " streams nothing";
        const DecodedMp3 decoded = decodeMp3(head);
        // The piece most likely ends inside a frame, so the check asks for a recognised sample
        // rate and not for a whole decode.
        EXPECT_GT(decoded.rate, 0) << where << ": " << url << " streams no MP3";
    }
    void walkRadios(uint32_t homeID, const std::string& where) {
        SGetRadiosReq live;
        live.uHomeID = homeID;
        live.sComm = comm();
        // Type 2 asks for the live radio, type 1 further down for the radios that are lists of
        // stories.
        live.eType = 2;
        if (const auto reply = call<SGetRadiosResp>("getRadios", live, where + " live")) {
            // Exactly one live radio is expected. Without it this method ends, and the story-list
            // radios are not walked either.
            ASSERT_TRUE(reply->vecRadios && reply->vecRadios->size() == 1) << where << ": no live radio";
            const SRadio& radio = reply->vecRadios->front();
            expectPicture(radio.sLogo, where + " live radio logo");
            expectLiveStream(radio.strUrl, where + " live radio");
            SRadioColumnReq columns;
            columns.sComm = comm();
            columns.uID = radio.uID;
            // The programme is asked for by the id of the live radio just found.
            if (const auto day = call<SRadioColumnRsp>("getRadioColumn", columns, where + " programme")) {
                ASSERT_TRUE(day->vecColumns && !day->vecColumns->empty()) << where << ": no programme";
                for (const auto& column : *day->vecColumns)
                    expectPicture(column.sPic, where + " column " + column.strName);
            }
        }
        SGetRadiosReq list;
        list.uHomeID = homeID;
        list.sComm = comm();
        list.eType = 1;
        if (const auto reply = call<SGetRadiosResp>("getRadios", list, where + " list")) {
            ASSERT_TRUE(reply->vecRadios && !reply->vecRadios->empty()) << where << ": no story-list radios";
            for (const auto& radio : *reply->vecRadios) {
                const std::string here = where + " radio " + std::to_string(radio.uID) + " " + radio.strName;
                expectPicture(radio.sLogo, here + " logo");
                // No count is passed, so the list is just required to hold at least one story.
                walkStoryxPages("getRadioStorys", radio.uID, here);
            }
        }
    }

    void walkSearch() {
        const auto words = call<SGetHotWordsResp>("getHotWords", comm(), "hot words");
        ASSERT_TRUE(words && !words->vecWords.empty()) << "no hot words";
        std::vector<std::string> keys = words->vecWords;
        // A word of the walk's own beside the server's hot words, held to the same checks.
        keys.push_back("故事");
        for (const auto& key : keys) {
            const std::string here = "search " + key;
            uint32_t lastID = 0, found = 0, total = 0;
            for (int pages = 0; pages < 20; ++pages) {
                SSearchReq request;
                request.sComm = comm(lastID);
                request.strKey = key;
                const auto reply = call<SSearchResp>("search", request, here);
                if (!reply || !reply->vecStorys || reply->vecStorys->empty()) break;
                // The total covers the whole result and not one page, so the value of the last
                // page that held stories is compared with the sum over all pages.
                total = reply->uTotal;
                for (const auto& x : *reply->vecStorys) {
                    ++found;
                    walkStoryx(x, here);
                }
                lastID = reply->vecStorys->back().sStory.uID;
            }
            // Fails for a word without results; the comparison after it would pass with 0 on both
            // sides.
            EXPECT_GT(found, 0u) << "the hot word " << key << " finds nothing";
            EXPECT_EQ(found, total) << here << ": its pages hold another number of stories than its total";
        }
    }

    // Everything the story servant lists, then the last check of every story listed with an album.
    void walkEverything() {
        walkHome();
        walkAgesAndCategories();
        walkSearch();
        // Comes after all the lists, because a story's album may be opened later than the story
        // was listed. Pairs whose album did not open are left out, as that failure is already
        // reported.
        for (const auto& [story, album] : albumOfStory_) {
            const auto a = albums_.find(album);
            if (a == albums_.end() || !a->second.opened) continue;
            EXPECT_TRUE(a->second.stories.count(story))
                << "story " << story << " is listed with album " << album << " but is not among its stories";
        }
    }

    // Counts distinct story ids, however many lists name them.
    size_t storiesSeen() const { return stories_.size(); }
    // Leaves out the albums that were tried and did not open, so it can be smaller than the number
    // of ids met.
    size_t albumsOpened() const {
        return static_cast<size_t>(
            std::count_if(albums_.begin(), albums_.end(), [](const auto& a) { return a.second.opened; }));
    }
    bool sawStory(uint32_t id) const { return stories_.count(id) != 0; }
    const std::map<uint32_t, StorySeen>& stories() const { return stories_; }
    const std::set<int32_t>& homeTypes() const { return homeTypes_; }
    // Every video address walked, with what it showed and sounded.
    const std::map<std::string, VideoSeen>& videos() const { return videos_; }

private:
    // Holds addresses as they were asked for, so a sized picture address is kept with its size
    // filled in.
    std::set<std::string> fetched_;
    // 0 marks an address that was tried and gave no sound.
    std::map<std::string, double> audioSeconds_;
    // Has entries just for audio that was downloaded, which is why it is looked up before it is
    // read.
    std::map<std::string, size_t> audioBytes_;
    std::map<std::string, VideoSeen> videos_;
    std::map<uint32_t, StorySeen> stories_;
    // Includes albums whose opening failed; `opened` tells them apart.
    std::map<uint32_t, AlbumSeen> albums_;
    // A multimap, since one story may be listed with several albums and each pairing is checked.
    // The same pair may be in it more than once.
    std::multimap<uint32_t, uint32_t> albumOfStory_;
    std::set<uint32_t> courses_;
    // Kept apart from the courses because the two kinds of id are numbered on their own.
    std::set<uint32_t> specialists_;
    std::set<int32_t> homeTypes_;
};

} // namespace content_server
