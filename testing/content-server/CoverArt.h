#pragma once
// Pictures of the sample data, drawn with Cairo and Pango: a small scene (sky, ground and a few shapes)
// whose colours come from a palette chosen by the id, with the title's first character in a disc for
// covers and avatars. The same id and title always give the same picture.
//
//     CoverArt::draw(path, 200, 200, album.id, album.name, CoverArt::Style::Cover);
//
// Many pictures are drawn at once through a Batch: the jobs are drawn on worker threads, and with a cache
// folder each picture is kept there under a digest of the generator version, style, size, id and title, so a
// later generation links (or copies) it instead of drawing it again:
//
//     CoverArt::Batch batch(cacheDir);          // empty: no cache
//     batch.add({path, 200, 200, id, title, CoverArt::Style::Cover, {sizedCopy1, sizedCopy2}});
//     auto status = batch.run();                 // draws, then makes the copies
//
// Thread contract: draw() may be called from any thread; each call draws on its own surface. A Batch is
// used by one thread; run() starts its own workers and joins them before it returns.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace content_server {

struct CoverArt {
    enum class Style {
        Cover,      // a scene with the title's first character in a disc
        Avatar,     // a round face-like badge with the first character of the name
        Photo,      // a scene without text
        Banner,     // a wide scene with the whole title
        Tile,       // a home entry: one strong colour (the app takes it for the caption and the bar) with a
                    // light band where the app lays the caption, and the title's first character
        Drawing,    // a child's crayon drawing on paper (a photo-wall picture): a sun, a house or a tree, a
                    // family of stick figures, grass; no text
        Topic,      // a category tile: a Cover with a dark band across its foot, where the app lays the
                    // category's name in white
        Course,     // a course's picture: a Banner whose foot darkens, where the course page lays its white
                    // progress times and the course list its white play count
        Still,      // a video's picture: the Cover of the same id and title (scene and disc), with the whole
                    // title in a band across its foot
        Programme,  // a radio programme's picture: a scene under a light band across its top third, where
                    // the radio's board lays the programme's time and name in black, and the title's first
                    // character in a disc below it on the right
        CoursePage, // a course page's header picture, 640 x 560 pixels (kCoursePageWidth, kCoursePageHeight):
                    // the pages show its rows 110 to 470 (audio) or 150 to 550 (video) whole; the title in
                    // a band on the left (kCoursePageCaption), clear of the audio page's play button, and a
                    // foot that darkens under the page's white progress times
    };
    static constexpr int kCoursePageWidth = 640;
    static constexpr int kCoursePageHeight = 560;
    // The caption band of a CoursePage picture (pixels): left of columns 452 to 602 of rows 286 to 436,
    // where the audio course page lays its play button.
    static constexpr double kCoursePageCaptionLeft = 0, kCoursePageCaptionTop = 300,
                            kCoursePageCaptionWidth = 430, kCoursePageCaptionHeight = 100;
    // A picture in memory: Cairo's ARGB32 (premultiplied, native-endian words), `stride` bytes a row.
    struct Pixels {
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<unsigned char> bytes;
    };
    // Writes a `width` x `height` PNG to `path` (through a temporary file).
    static core::Status draw(const std::string& path, int width, int height, uint32_t id,
                             const std::string& title, Style style);
    // Draws the same picture into memory.
    static core::Result<Pixels> render(int width, int height, uint32_t id, const std::string& title,
                                       Style style);
    // A link to `from` at `to` (replacing what is there, through a temporary name), or a copy where links
    // cannot be made.
    static core::Status linkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to);
    // A temporary name beside `to`, unique to this process and call: servers started side by side fill
    // the same cache folder, and a shared temporary name lets one rename another's half-written file away.
    static std::filesystem::path temporaryNameFor(const std::filesystem::path& to);
    // The first character of a UTF-8 text ("" for an empty one).
    static std::string firstCharacter(const std::string& text);

    // Bumped when the drawing changes, so that old cached pictures are not used.
    static constexpr int kGeneratorVersion = 3;

    struct Job {
        std::string path;
        int width = 0;
        int height = 0;
        uint32_t id = 0;
        std::string title;
        Style style = Style::Cover;
        std::vector<std::string> copies; // further paths that get the same picture (hard links when possible)
    };

    class Batch {
    public:
        explicit Batch(std::string cacheDir = {}, unsigned workers = 0);
        void add(Job job);
        size_t size() const { return jobs_.size(); }
        // Draws (or takes from the cache) every job added, then clears the list. The first failure is
        // returned; the other jobs are still done.
        core::Status run();
        // How many pictures the last runs drew and took from the cache.
        size_t drawn() const { return drawn_; }
        size_t cached() const { return cached_; }

    private:
        core::Status one(const Job& job);
        std::string cacheDir_;
        unsigned workers_;
        std::vector<Job> jobs_;
        std::mutex mutex_; // guards the counters during run()
        size_t drawn_ = 0;
        size_t cached_ = 0;
    };
    // The cache file of a job ("<digest>.png"), relative to the cache folder.
    static std::string cacheName(const Job& job);
};

} // namespace content_server
