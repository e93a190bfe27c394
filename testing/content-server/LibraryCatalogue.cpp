/*
 * Builds a fixed story library in memory and turns its entries into the wire records the servants
 * send. The constructor fills flat vectors of categories, albums and stories in ascending id
 * order, then a separate discovery pool. Albums refer to their stories by an index range and
 * categories refer to their albums by id, so the lookups rest on binary search and subspans over
 * vectors that must stay sorted and unchanged. Given the sample catalogue, the wire functions
 * replace a story's default media with its spoken recording or video where a record exists.
 * Separately, generate() queues the cover pictures that the records' addresses name.
 */
#include "testing/content-server/LibraryCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/content-server/CoverArt.h"
#include "testing/content-server/SpokenStories.h"
#include "testing/content-server/StoryTexts.h"
#include "testing/content-server/VideoFiles.h"

namespace content_server {

namespace {

// The mark of a sample text's second, third, ... story, as a part of a longer tale reads: "（二）".
std::string roundMark(size_t round) {
    // Index 0 is a filler so that a round indexes its own numeral. Rounds past ten fall back to
    // digits: 2 gives "（二）", 11 gives "（11）".
    static const char* const kNumerals[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    return "（" + (round < std::size(kNumerals) ? std::string(kNumerals[round]) : std::to_string(round)) +
           "）";
}

namespace fs = std::filesystem;

// The topics of an age's categories, in order; the last one is the video category.
constexpr std::array<const char*, 24> kTopics = {
    "童话故事", "经典儿歌", "科普百科", "睡前故事", "寓言故事", "动物故事", "古诗启蒙", "好习惯养成",
    "数学启蒙", "识字乐园", "四季故事", "传统节日", "冒险故事", "友谊故事", "音乐时光", "自然探索",
    "英雄故事", "猜谜语",   "海洋世界", "宇宙星空", "历史故事", "童谣",     "亲子时光", "动画故事",
};
// The topics read as rhymes (the song categories); the others as stories.
bool rhymeTopic(uint32_t n) {
    // n counts from 1, one more than the index into kTopics: 2 is "经典儿歌", 15 is "音乐时光" and 22 is
    // "童谣". Reordering kTopics means changing these numbers too.
    return n == 2 || n == 15 || n == 22;
}
// What an album's name puts before its topic, by its place in the category.
constexpr std::array<const char*, 6> kAlbumPrefixes = {"经典",     "睡前", "宝宝爱听的",
                                                       "每日一听", "精选", "新编"};
// An album's name: its prefix before the topic, unless the topic begins with that word already ("经典儿歌"
// is no "经典经典儿歌"), when the topic is named as a collection.
std::string albumName(std::string_view prefix, const std::string& topic) {
    // rfind with start position 0 can match only at the beginning, so this is a starts-with test.
    // "睡前" with "睡前故事" gives "睡前故事合集", while "精选" with "睡前故事" gives "精选睡前故事".
    if (topic.rfind(prefix, 0) == 0) return topic + "合集";
    return std::string(prefix) + topic;
}
constexpr uint32_t kFirstSampleStory = 1001;
constexpr uint32_t kSampleStories = 4;
constexpr uint32_t kFirstCourseVideo = 7101;
constexpr uint32_t kCourseVideos = 10;
constexpr uint32_t kBaseStamp = 1760000000; // October 2025

// A video story's media without spoken data: one of the test clips (VideoFiles), as the course videos
// answer it, and its length.
void setTestClip(LibraryStory& story) {
    // The story's id picks the clip, so consecutive stories run through the ten course videos in
    // turn: story 200003 gets 7101 + 3 = 7104. The id must therefore be set before this is called.
    const uint32_t video = kFirstCourseVideo + story.id % kCourseVideos;
    story.media = VideoFiles::relativePath(VideoFiles::courseClip(video).name);
    story.seconds = VideoFiles::courseSeconds(video);
}

// A small fixed generator, so that every run builds the same library (std:: engines' distributions are
// not the same on every standard library).
struct Lcg {
    uint32_t state;
    // Gives a number from 0 to bound - 1; bound must not be 0. The state wraps modulo 2^32 by
    // unsigned arithmetic, and the low eight bits are dropped because the low bits of such a
    // generator repeat after short periods.
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// The discovery pool's album names; each holds "故事" or a hot word of the search, so that a search for
// either finds stories.
constexpr std::array<const char*, LibraryCatalogue::kPoolAlbumCount> kPoolAlbums = {
    "伊索寓言故事", "格林童话故事", "成语故事",     "弟子规小故事", "唐诗里的故事", "胎教故事",
    "儿歌里的故事", "小燕子的故事", "数鸭子故事会", "拔萝卜故事会", "睡前晚安故事", "动物王国故事",
    "森林里的故事", "海底世界故事", "四季童话故事", "节日里的故事", "聪明小故事",   "勇敢者的故事",
    "好习惯故事",   "星空下的故事", "月亮船故事",   "外婆讲故事",   "新编童话故事", "动画故事",
};

// Binary search for an exact id, so the vector must be in ascending id order. lower_bound stops at
// the first id not below the wanted one, which may be a larger id or the end, hence the second
// check. The result points into the vector and would dangle if the vector grew or moved.
template <typename T> const T* findById(const std::vector<T>& sorted, uint32_t id) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), id,
                               [](const T& item, uint32_t wanted) { return item.id < wanted; });
    return it != sorted.end() && it->id == id ? &*it : nullptr;
}

} // namespace

// Initialisation of a local static is thread-safe, so concurrent first callers get the same
// finished object. Holding it through a pointer means no destructor runs at exit, and the record
// pointers and spans handed out stay valid until the process ends.
const LibraryCatalogue& LibraryCatalogue::shared() {
    static const LibraryCatalogue* catalogue = new LibraryCatalogue();
    return *catalogue;
}

// Walks ages, categories, albums and stories in nested order, which is what leaves all three
// vectors sorted by id. The random draws and the running story id depend on that order too: one
// more or one fewer draw changes the album sizes after it, and with them the later story ids.
LibraryCatalogue::LibraryCatalogue() {
    Lcg random{20260101};
    uint32_t nextStory = kFirstStoryID;
    for (size_t ageIndex = 0; ageIndex < kAgeIDs.size(); ++ageIndex) {
        const uint32_t ageID = kAgeIDs[ageIndex];
        for (uint32_t n = 1; n <= kCategoriesPerAge; ++n) {
            LibraryCategory category;
            // The index of the age is used, not its id, so age 99 gets 2301 to 2324. The step of
            // 100 leaves room for the 24 categories without the ages' ranges meeting.
            category.id = 2000 + 100 * static_cast<uint32_t>(ageIndex) + n;
            category.ageID = ageID;
            category.type = n == kCategoriesPerAge ? 1 : 0;
            category.name = kTopics[n - 1];
            category.stamp = kBaseStamp + 3600 * category.id;
            category.pictureName = "topic_" + std::to_string(n);
            category.picVersion = 1 + n % 3;
            // next(4) gives 0 to 3, so there are 3 to 6 albums. That stays within the six
            // prefixes, which keeps album names within a category distinct, and within the ten ids
            // that 10 * category.id + k leaves for each category.
            const uint32_t albumCount = 3 + random.next(4);
            for (uint32_t k = 0; k < albumCount; ++k) {
                LibraryAlbum album;
                album.id = 10 * category.id + k;
                album.categoryID = category.id;
                album.ageID = ageID;
                album.type = category.type;
                album.name = albumName(kAlbumPrefixes[k % kAlbumPrefixes.size()], category.name);
                album.intro = album.name + "：" +
                              (rhymeTopic(n) ? "朗朗上口的儿歌童谣" : "温暖有趣的小故事") +
                              "，陪宝宝度过快乐的每一天。";
                album.stamp = kBaseStamp + 60 * album.id;
                album.pictureName = "album_" + std::to_string(album.id);
                album.picVersion = 1 + k % 2;
                // Taken before the album's stories are appended, so it is the index its first
                // story will get. Together with storyCount it marks the album's run in stories_,
                // which holds only while no other album's stories are added in between.
                album.firstStoryIndex = static_cast<uint32_t>(stories_.size());
                // The first category of each age gets two albums of fixed size, large enough to
                // need several pages at the default page size of 99. These branches make no random
                // draw; the other albums draw 5 to 40 stories.
                if (n == 1 && k == 0) {
                    album.storyCount = kLargestAlbumStories;
                } else if (n == 1 && k == 1) {
                    album.storyCount = kHundredAlbumStories;
                } else {
                    album.storyCount = 5 + random.next(36);
                }
                for (uint32_t i = 0; i < album.storyCount; ++i) {
                    LibraryStory story;
                    story.id = nextStory++;
                    story.albumID = album.id;
                    story.order = i;
                    // The album's texts in turn, each album starting at its own place; a text that comes
                    // round again gets its round's mark.
                    const size_t stories = StoryTexts::storyCount();
                    // StoryTexts::all() is used as two blocks, the stories first and the rhymes
                    // after them. A rhyme topic therefore starts at offset `stories` and takes the
                    // remaining texts as its pool. Both blocks need at least one text, since the
                    // pool size is a divisor below.
                    const size_t rhymes = StoryTexts::all().size() - stories;
                    const size_t pool = rhymeTopic(n) ? rhymes : stories;
                    const size_t first = rhymeTopic(n) ? stories : 0;
                    // With a pool of 30, album 20010 starts at 140070 % 30 = 0 and album 20011 at
                    // 140077 % 30 = 7, so neighbouring albums open with different texts. The
                    // modulo applies inside the block, and `first` then shifts the result to a
                    // position in all().
                    const size_t textIndex = first + (album.id * 7 + i) % pool;
                    const StoryText& text = StoryTexts::all()[textIndex];
                    story.textIndex = static_cast<uint32_t>(textIndex);
                    story.name = text.title;
                    // Keeps repeated titles apart within one album. With a pool of 30, story 29
                    // has no mark, story 30 gets 30 / 30 + 1 = 2, "（二）", and story 299 gets "（十）".
                    if (i >= pool) story.name += roundMark(i / pool + 1);
                    story.announcer = text.narrator;
                    story.type = album.type;
                    story.stamp = album.stamp + i;
                    // The sample is set for video stories as well, though only audio stories take
                    // their media from it. Story 200000 maps to 1001 and 200003 to 1004.
                    story.sampleID = kFirstSampleStory + story.id % kSampleStories;
                    if (story.type == 1) {
                        setTestClip(story);
                    } else {
                        story.media = "audio/" + std::to_string(story.sampleID) + ".mp3";
                        story.seconds = 3;
                    }
                    // The picture belongs to the text and not to the story, so stories reading the
                    // same text share one picture, and generate() needs to draw only one per text.
                    story.pictureName =
                        "story_" + std::to_string(SpokenStories::kFirstSpokenStory + textIndex);
                    // Only the album's opening story qualifies. As a category has at most six
                    // albums, the limit cuts nothing off at the present album counts.
                    if (i == 0 && category.recommendedStoryIDs.size() < 6) {
                        category.recommendedStoryIDs.push_back(story.id);
                    }
                    stories_.push_back(std::move(story));
                }
                category.albumIDs.push_back(album.id);
                albums_.push_back(std::move(album));
            }
            categories_.push_back(std::move(category));
        }
    }
    buildDiscoveryPool();
}

// Fills the pool's own vectors with fixed counts and no random draws, so it has no effect on the
// library's ids or sizes. The pool albums keep categoryID and ageID at 0, which matches no
// category.
void LibraryCatalogue::buildDiscoveryPool() {
    const auto texts = StoryTexts::all();
    for (uint32_t k = 0; k < kPoolAlbumCount; ++k) {
        LibraryAlbum album;
        album.id = kFirstPoolAlbumID + k;
        album.name = kPoolAlbums[k];
        album.intro = "《" + album.name + "》：十个好听的故事，陪宝宝快乐成长。";
        // The pool's album ids run from 3001 to 3024, and only the last one, 3024, is a video
        // album.
        album.type = album.id == kPoolVideoAlbumID ? 1 : 0;
        album.stamp = 1;
        album.pictureName = "album_" + std::to_string(album.id);
        album.picVersion = 1;
        album.firstStoryIndex = static_cast<uint32_t>(poolStories_.size());
        album.storyCount = kPoolStoriesPerAlbum;
        for (uint32_t i = 0; i < kPoolStoriesPerAlbum; ++i) {
            // The story's place in the whole pool, not in its album: album k = 2, story i = 3
            // gives n = 23 and id 20024. Texts are dealt by n, so they carry on from one album to
            // the next and take in stories and rhymes alike.
            const uint32_t n = k * kPoolStoriesPerAlbum + i;
            LibraryStory story;
            story.id = kFirstPoolStoryID + n;
            story.albumID = album.id;
            story.order = i;
            story.textIndex = static_cast<uint32_t>(n % texts.size());
            const StoryText& text = texts[story.textIndex];
            story.name = text.title;
            // The round is counted over the whole pool here, unlike in the library, where each
            // album counts its own. With 100 texts, n = 205 would read text 5 and be marked "（三）".
            if (n >= texts.size()) story.name += roundMark(n / texts.size() + 1);
            story.announcer = text.narrator;
            story.type = album.type;
            story.stamp = 1;
            story.sampleID = kFirstSampleStory + story.id % kSampleStories;
            if (story.type == 1) {
                setTestClip(story);
            } else {
                story.media = "audio/" + std::to_string(story.sampleID) + ".mp3";
                story.seconds = 3;
            }
            story.pictureName = "story_" + std::to_string(SpokenStories::kFirstSpokenStory + story.textIndex);
            poolStories_.push_back(std::move(story));
        }
        poolAlbums_.push_back(std::move(album));
    }
}

// Gathers one entry per distinct picture name, then creates each picture's folder and hands a
// drawing job to `covers`. It returns an error at the first folder that cannot be created; jobs
// added before that stay in the batch, and `catalogue` is left untouched.
core::Status LibraryCatalogue::generate(const std::string& dir, core::Json& catalogue,
                                        CoverArt::Batch& covers) {
    const fs::path images = fs::path(dir) / "images";
    const auto& library = shared();
    // Every picture a record names, drawn once; the sized copies are links to it. The tone sample stories'
    // pictures are SampleData's (its jobs make their sized copies).
    struct Picture {
        std::string name;
        uint32_t id;
        std::string title;
        CoverArt::Style style = CoverArt::Style::Cover;
    };
    std::vector<Picture> pictures;
    // Only the folders of the four sample stories are made here; no drawing job is added for them.
    for (uint32_t i = 0; i < kSampleStories; ++i) {
        // The error_code overload reports a failed creation through ec, which becomes the returned
        // Error. A folder that already exists is not a failure, so a repeated run over the same
        // data folder passes this step.
        std::error_code ec;
        fs::create_directories(images / "lib" / ("story_" + std::to_string(kFirstSampleStory + i)), ec);
        if (ec) return core::Error{"content_server", 1, "cannot create " + images.string()};
    }
    // Drawn once per topic number and not once per category, because the categories at the same
    // place in all four ages use the same picture name.
    for (uint32_t n = 1; n <= kCategoriesPerAge; ++n)
        pictures.push_back({"topic_" + std::to_string(n), n * 9, kTopics[n - 1], CoverArt::Style::Topic});
    // An album's cover carries its topic's initial (its name starts with one of a few shared words).
    for (const auto& a : library.albums())
        pictures.push_back({a.pictureName, a.id, library.category(a.categoryID)->name});
    // Pool albums have no category, so looking one up as for the library albums would give a null
    // pointer. Their own name serves as the title instead.
    for (const auto& a : library.poolAlbums())
        pictures.push_back({a.pictureName, a.id, a.name});
    const auto texts = StoryTexts::all();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Must be the same sum that forms a story's pictureName, or the stories' picture addresses
        // would name folders that are never made.
        const uint32_t id = SpokenStories::kFirstSpokenStory + static_cast<uint32_t>(i);
        pictures.push_back({"story_" + std::to_string(id), id, texts[i].title});
    }
    for (const auto& p : pictures) {
        const fs::path folder = images / "lib" / p.name;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return core::Error{"content_server", 1, "cannot create " + folder.string()};
        // The picture itself is a 200 by 200 PNG at images/<name>.png. Its copies go to
        // images/lib/<name>/ under bare size names such as "302", without an extension, because
        // that is the last part of the address a client asks for.
        CoverArt::Job job{(images / (p.name + ".png")).string(), 200, 200, p.id, p.title, p.style, {}};
        for (const char* size : kPictureSizes)
            job.copies.push_back((folder / size).string());
        covers.add(std::move(job));
    }
    // The counts cover the library proper; the discovery pool's albums and stories are not
    // included.
    catalogue["library"] = {{"ages", kAgeIDs},
                            {"categories", library.categories().size()},
                            {"albums", library.albums().size()},
                            {"stories", library.stories().size()},
                            {"firstStoryId", kFirstStoryID},
                            {"largestAlbumId", kLargestAlbumID}};
    return core::Status::success();
}

// Scans all 96 categories, since the age is not a sort key. The matches keep the vector's order
// and so come out with ascending ids, as pageAfter expects of its input.
std::vector<const LibraryCategory*> LibraryCatalogue::categoriesOfAge(uint32_t ageID) const {
    std::vector<const LibraryCategory*> found;
    for (const auto& c : categories_) {
        if (c.ageID == ageID) found.push_back(&c);
    }
    return found;
}

const LibraryCategory* LibraryCatalogue::category(uint32_t id) const {
    return findById(categories_, id);
}

std::vector<const LibraryAlbum*> LibraryCatalogue::albumsOfCategory(uint32_t categoryID) const {
    std::vector<const LibraryAlbum*> found;
    if (const LibraryCategory* c = category(categoryID)) {
        // The constructor stored these ids alongside the albums themselves, so each lookup finds
        // its album and the list holds no null entries.
        for (uint32_t id : c->albumIDs)
            found.push_back(album(id));
    }
    return found;
}

// The two id ranges do not overlap, 3001 to 3024 for the pool and 20010 upwards for the library,
// so an id can match in only one of them.
const LibraryAlbum* LibraryCatalogue::album(uint32_t id) const {
    if (const LibraryAlbum* a = findById(albums_, id)) return a;
    return findById(poolAlbums_, id);
}

// Searches the two album vectors separately instead of calling album(), because firstStoryIndex
// counts within stories_ for a library album and within poolStories_ for a pool album. The span
// refers to the catalogue's own storage and copies nothing.
std::span<const LibraryStory> LibraryCatalogue::storiesOfAlbum(uint32_t albumID) const {
    if (const LibraryAlbum* a = findById(albums_, albumID))
        return std::span<const LibraryStory>(stories_).subspan(a->firstStoryIndex, a->storyCount);
    if (const LibraryAlbum* a = findById(poolAlbums_, albumID))
        return std::span<const LibraryStory>(poolStories_).subspan(a->firstStoryIndex, a->storyCount);
    return {};
}

// Pool stories have ids 20001 to 20240 and library stories start at 200000, so the order of the
// two searches does not affect the result. Some pool story ids equal library album ids, such as
// 20010, so an id has meaning only together with its kind.
const LibraryStory* LibraryCatalogue::story(uint32_t id) const {
    if (const LibraryStory* s = findById(stories_, id)) return s;
    return findById(poolStories_, id);
}

std::vector<const LibraryStory*> LibraryCatalogue::recommendedStories(uint32_t categoryID) const {
    std::vector<const LibraryStory*> found;
    if (const LibraryCategory* c = category(categoryID)) {
        for (uint32_t id : c->recommendedStoryIDs)
            found.push_back(story(id));
    }
    return found;
}

// Turns a requested count into a page limit that is never 0: 0 becomes 99, 50 stays 50 and 600
// becomes 500.
uint32_t LibraryCatalogue::pageSize(uint32_t requested) {
    if (requested == 0) return kDefaultPageSize;
    return std::min(requested, kMaxPageSize);
}

std::string LibraryCatalogue::pictureAddress(const std::string& base, const std::string& pictureName) {
    return base + "images/lib/" + pictureName + "/0";
}

// Builds the record from the story's default media alone. The overload taking the sample catalogue
// starts from this result and then replaces the address, length or lyrics where it has better
// data.
SStory LibraryCatalogue::wireStory(const LibraryStory& story, const std::string& base, uint32_t audioSize) {
    SStory wire;
    wire.uID = story.id;
    wire.strName = story.name;
    wire.eType = story.type;
    wire.strAnnouncer = story.announcer;
    wire.uSeconds = story.seconds;
    wire.uAgeBegin = 0;
    wire.uAgeEnd = 6;
    wire.uStamp = story.stamp;
    // The logo is given a value before its fields are reached through ->, and sPic is assigned
    // only after they are filled, so both carry the same address and version.
    wire.sLogo = SPFile{};
    wire.sLogo->strUrl = pictureAddress(base, story.pictureName);
    wire.sLogo->uVer = 1;
    wire.sPic = wire.sLogo;
    wire.vecRes.emplace();
    SRFile media;
    media.strUrl = base + story.media;
    media.uSize = audioSize;
    media.uVer = 1;
    // Exactly one media entry is added, and the overload with the sample catalogue relies on it
    // when it rewrites entry 0.
    wire.vecRes->push_back(media);
    return wire;
}

SStoryx LibraryCatalogue::wireStoryx(const LibraryStory& story, const std::string& base,
                                     uint32_t audioSize) const {
    SStoryx wire;
    wire.sStory = wireStory(story, base, audioSize);
    wire.uAlbumID = story.albumID;
    // For an album id the catalogue does not hold, the name is left unset and the rest of the
    // record is still returned.
    if (const LibraryAlbum* a = album(story.albumID)) wire.strAlbumName = a->name;
    wire.uOrderby = story.order;
    // A made-up count from 100 to 999 that depends only on the id, so a story shows the same
    // number on every call: 200000 % 900 = 200 gives 300.
    wire.uHitCount = 100 + story.id % 900;
    return wire;
}

SAlbum LibraryCatalogue::wireAlbum(const LibraryAlbum& album, const std::string& base) {
    SAlbum wire;
    wire.uID = album.id;
    wire.strName = album.name;
    wire.eType = album.type;
    wire.uStoryCount = album.storyCount;
    wire.uStamp = album.stamp;
    wire.sLogo = SPFile{};
    wire.sLogo->strUrl = pictureAddress(base, album.pictureName);
    wire.sLogo->uVer = album.picVersion;
    wire.sPic = wire.sLogo;
    wire.strIntro = album.intro;
    return wire;
}

SCategory LibraryCatalogue::wireCategory(const LibraryCategory& category, const std::string& base) {
    SCategory wire;
    wire.uID = category.id;
    wire.strName = category.name;
    wire.eType = category.type;
    wire.uStamp = category.stamp;
    wire.sLogo = SPFile{};
    wire.sLogo->strUrl = pictureAddress(base, category.pictureName);
    wire.sLogo->uVer = category.picVersion;
    return wire;
}

// Matches by text and not by story id, so all stories reading one text share a record. The
// returned pointer leads into sampleCatalogue, which must outlive its use.
const core::Json* LibraryCatalogue::spokenRecord(const LibraryStory& story,
                                                 const core::Json& sampleCatalogue) {
    if (!sampleCatalogue.is_object() || !sampleCatalogue.contains("spoken")) return nullptr;
    const uint32_t id = SpokenStories::kFirstSpokenStory + story.textIndex;
    for (const auto& s : sampleCatalogue["spoken"]) {
        if (s.value("id", 0u) != id) continue;
        // A video story plays its text only as the text's video.
        return story.type == 0 || s.contains("video") ? &s : nullptr;
    }
    return nullptr;
}

// Three outcomes: a video story with a spoken video, a story without a usable spoken record, and
// an audio story with speech. The inner calls pass a plain number or nothing as the third
// argument, which selects the overload without the catalogue and avoids recursion.
SStory LibraryCatalogue::wireStory(const LibraryStory& story, const std::string& base,
                                   const core::Json& sampleCatalogue) {
    const core::Json* spoken = spokenRecord(story, sampleCatalogue);
    if (spoken && story.type == 1) {
        // Its text read over its cover, as long as the speech (StoryVideos); a video has no lyrics.
        SStory wire = wireStory(story, base);
        (*wire.vecRes)[0].strUrl = base + spoken->value("video", "");
        // Replaces the test clip's length, which no longer applies once the address points to the
        // text's own video. The media size stays 0 in this case.
        wire.uSeconds = spoken->value("duration", 0u);
        return wire;
    }
    if (!spoken) {
        // The sample story's MP3 it plays lasts what the catalogue records for it (its speech when the
        // small samples are spoken, its tones otherwise), so that is its length too.
        SStory wire = wireStory(story, base, mediaSize(story, sampleCatalogue));
        // For a video story sampleRecord gives null, so the test clip and its length stand. For an
        // audio story the recorded duration replaces the default 3 seconds, which remains if the
        // record has none.
        if (const core::Json* sample = sampleRecord(story, sampleCatalogue))
            wire.uSeconds = sample->value("duration", wire.uSeconds);
        return wire;
    }
    // The spoken record supplies size, address and length together, so that all three describe the
    // same MP3. This is the only path that sets the lyrics.
    SStory wire = wireStory(story, base, spoken->value("size", 0u));
    (*wire.vecRes)[0].strUrl = base + spoken->value("audio", "");
    wire.uSeconds = spoken->value("duration", 0u);
    wire.sLrc = SPFile{};
    wire.sLrc->strUrl = base + spoken->value("lrc", "");
    wire.sLrc->uVer = spoken->value("lrcVer", 0u);
    return wire;
}

SStoryx LibraryCatalogue::wireStoryx(const LibraryStory& story, const std::string& base,
                                     const core::Json& sampleCatalogue) const {
    // The first call fills in the album id, name, order and hit count; its story part is then
    // replaced by the one built with the sample catalogue.
    SStoryx wire = wireStoryx(story, base);
    wire.sStory = wireStory(story, base, sampleCatalogue);
    return wire;
}

const core::Json* LibraryCatalogue::sampleRecord(const LibraryStory& story,
                                                 const core::Json& sampleCatalogue) {
    // Video stories also carry a sampleID, but they play a clip and not that MP3, so they are
    // turned away before a size or duration of the wrong file could be returned.
    if (story.type != 0 || !sampleCatalogue.is_object() || !sampleCatalogue.contains("stories"))
        return nullptr;
    for (const auto& s : sampleCatalogue["stories"]) {
        if (s.value("id", 0u) == story.sampleID) return &s;
    }
    return nullptr;
}

// A result of 0 means the size is not known: the story is a video, the catalogue has no matching
// sample, or its record lacks a size.
uint32_t LibraryCatalogue::mediaSize(const LibraryStory& story, const core::Json& sampleCatalogue) {
    const core::Json* sample = sampleRecord(story, sampleCatalogue);
    return sample ? sample->value("size", 0u) : 0;
}

} // namespace content_server
