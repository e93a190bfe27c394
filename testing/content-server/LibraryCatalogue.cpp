#include "testing/content-server/LibraryCatalogue.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace content_server {

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 24> kTopics = {
    "Fairy Tales", "Nursery Songs", "Science",       "Bedtime", "Fables",  "Animals",
    "Poems",       "Good Habits",   "Numbers",       "Letters", "Seasons", "Festivals",
    "Adventure",   "Friendship",    "Music",         "Nature",  "Heroes",  "Riddles",
    "Ocean",       "Space",         "History Tales", "Rhymes",  "Family",  "Cartoons",
};
constexpr std::array<const char*, 4> kAnnouncers = {"Aunt Mei", "Uncle Tao", "Sister Lin", "Grandpa Bo"};
// Sample pictures that SampleData draws; the library reuses them.
constexpr std::array<const char*, 2> kCategoryPictures = {"category_11", "category_12"};
constexpr std::array<const char*, 2> kAlbumPictures = {"album_101", "album_102"};
constexpr uint32_t kFirstSampleStory = 1001;
constexpr uint32_t kSampleStories = 4;
constexpr uint32_t kFirstCourseVideo = 7101;
constexpr uint32_t kCourseVideos = 10;
constexpr uint32_t kBaseStamp = 1760000000; // October 2025

// A small fixed generator, so that every run builds the same library (std:: engines' distributions are
// not the same on every standard library).
struct Lcg {
    uint32_t state;
    uint32_t next(uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

core::Status copyFile(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return core::Error{"content_server", 1, "cannot read " + from.string()};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::path tmp = to;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.flush();
        if (!out) return core::Error{"content_server", 1, "cannot write " + tmp.string()};
    }
    std::error_code ec;
    fs::rename(tmp, to, ec);
    if (ec) return core::Error{"content_server", 1, "cannot rename " + tmp.string()};
    return core::Status::success();
}

template <typename T> const T* findById(const std::vector<T>& sorted, uint32_t id) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), id,
                               [](const T& item, uint32_t wanted) { return item.id < wanted; });
    return it != sorted.end() && it->id == id ? &*it : nullptr;
}

} // namespace

const LibraryCatalogue& LibraryCatalogue::shared() {
    static const LibraryCatalogue* catalogue = new LibraryCatalogue();
    return *catalogue;
}

LibraryCatalogue::LibraryCatalogue() {
    Lcg random{20260101};
    uint32_t nextStory = kFirstStoryID;
    for (size_t ageIndex = 0; ageIndex < kAgeIDs.size(); ++ageIndex) {
        const uint32_t ageID = kAgeIDs[ageIndex];
        for (uint32_t n = 1; n <= kCategoriesPerAge; ++n) {
            LibraryCategory category;
            category.id = 2000 + 100 * static_cast<uint32_t>(ageIndex) + n;
            category.ageID = ageID;
            category.type = n == kCategoriesPerAge ? 1 : 0;
            category.name = kTopics[n - 1];
            category.stamp = kBaseStamp + 3600 * category.id;
            category.pictureName = kCategoryPictures[n % kCategoryPictures.size()];
            category.picVersion = 1 + n % 3;
            const uint32_t albumCount = 3 + random.next(4);
            for (uint32_t k = 0; k < albumCount; ++k) {
                LibraryAlbum album;
                album.id = 10 * category.id + k;
                album.categoryID = category.id;
                album.ageID = ageID;
                album.type = category.type;
                album.name = category.name + " " + std::to_string(k + 1);
                album.intro = "Stories of " + category.name + ", volume " + std::to_string(k + 1) + ".";
                album.stamp = kBaseStamp + 60 * album.id;
                album.pictureName = kAlbumPictures[(album.id / 10 + k) % kAlbumPictures.size()];
                album.picVersion = 1 + k % 2;
                album.firstStoryIndex = static_cast<uint32_t>(stories_.size());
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
                    story.name = album.name + " - Story " + std::to_string(i + 1);
                    story.announcer = kAnnouncers[story.id % kAnnouncers.size()];
                    story.type = album.type;
                    story.stamp = album.stamp + i;
                    story.sampleID = kFirstSampleStory + story.id % kSampleStories;
                    if (story.type == 1) {
                        const uint32_t video = kFirstCourseVideo + story.id % kCourseVideos;
                        story.media = "video/course_" + std::to_string(video) + ".mp4";
                        story.seconds = 6;
                    } else {
                        story.media = "audio/" + std::to_string(story.sampleID) + ".mp3";
                        story.seconds = 3;
                    }
                    story.pictureName = "story_" + std::to_string(story.sampleID);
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
}

core::Status LibraryCatalogue::generate(const std::string& dir, core::Json& catalogue) {
    const fs::path images = fs::path(dir) / "images";
    std::vector<std::string> names(kCategoryPictures.begin(), kCategoryPictures.end());
    names.insert(names.end(), kAlbumPictures.begin(), kAlbumPictures.end());
    for (uint32_t i = 0; i < kSampleStories; ++i) {
        names.push_back("story_" + std::to_string(kFirstSampleStory + i));
    }
    for (const auto& name : names) {
        const fs::path folder = images / "lib" / name;
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return core::Error{"content_server", 1, "cannot create " + folder.string()};
        for (const char* size : kPictureSizes) {
            if (auto status = copyFile(images / (name + ".png"), folder / size); !status) return status;
        }
    }
    const auto& library = shared();
    catalogue["library"] = {{"ages", kAgeIDs},
                            {"categories", library.categories().size()},
                            {"albums", library.albums().size()},
                            {"stories", library.stories().size()},
                            {"firstStoryId", kFirstStoryID},
                            {"largestAlbumId", kLargestAlbumID}};
    return core::Status::success();
}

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
        for (uint32_t id : c->albumIDs)
            found.push_back(album(id));
    }
    return found;
}

const LibraryAlbum* LibraryCatalogue::album(uint32_t id) const {
    return findById(albums_, id);
}

std::span<const LibraryStory> LibraryCatalogue::storiesOfAlbum(uint32_t albumID) const {
    const LibraryAlbum* a = album(albumID);
    if (!a) return {};
    return std::span<const LibraryStory>(stories_).subspan(a->firstStoryIndex, a->storyCount);
}

const LibraryStory* LibraryCatalogue::story(uint32_t id) const {
    return findById(stories_, id);
}

std::vector<const LibraryStory*> LibraryCatalogue::recommendedStories(uint32_t categoryID) const {
    std::vector<const LibraryStory*> found;
    if (const LibraryCategory* c = category(categoryID)) {
        for (uint32_t id : c->recommendedStoryIDs)
            found.push_back(story(id));
    }
    return found;
}

uint32_t LibraryCatalogue::pageSize(uint32_t requested) {
    if (requested == 0) return kDefaultPageSize;
    return std::min(requested, kMaxPageSize);
}

std::string LibraryCatalogue::pictureAddress(const std::string& base, const std::string& pictureName) {
    return base + "images/lib/" + pictureName + "/0";
}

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
    wire.sLogo = SPFile{};
    wire.sLogo->strUrl = pictureAddress(base, story.pictureName);
    wire.sLogo->uVer = 1;
    wire.sPic = wire.sLogo;
    wire.vecRes.emplace();
    SRFile media;
    media.strUrl = base + story.media;
    media.uSize = audioSize;
    media.uVer = 1;
    wire.vecRes->push_back(media);
    return wire;
}

SStoryx LibraryCatalogue::wireStoryx(const LibraryStory& story, const std::string& base,
                                     uint32_t audioSize) const {
    SStoryx wire;
    wire.sStory = wireStory(story, base, audioSize);
    wire.uAlbumID = story.albumID;
    if (const LibraryAlbum* a = album(story.albumID)) wire.strAlbumName = a->name;
    wire.uOrderby = story.order;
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

uint32_t LibraryCatalogue::mediaSize(const LibraryStory& story, const core::Json& sampleCatalogue) {
    if (story.type != 0 || !sampleCatalogue.is_object()) return 0;
    for (const auto& s : sampleCatalogue.value("stories", core::Json::array())) {
        if (s.value("id", 0u) == story.sampleID) return s.value("size", 0u);
    }
    return 0;
}

} // namespace content_server
