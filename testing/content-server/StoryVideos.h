#pragma once
// The videos of the spoken sample data: every video a list announces (a video story, a video course) shows
// its cover with its title (CoverArt::Style::Still, the palette and scene of the cover of the same id) and
// plays its text read aloud (the spoken MP3 that SpokenStories placed), for the length the lists announce.
//
//     std::vector<StoryVideos::Job> jobs = {{dataDir + "/video/story_1101.mp4", dataDir + "/audio/1101.mp3",
//                                            93, 1101, "龟兔赛跑"}};
//     auto status = StoryVideos::make(jobs, cacheDir, workers, std::cerr);
//
// Encoding takes a few seconds of a core per minute of video, so every video is kept in the cache folder
// ("<key>.mp4", the key a digest of the generator version, the picture, the length and the sound's bytes),
// and a later generation links it from there instead of encoding it again. Cache and data files are written
// through a temporary name and renamed. A video whose MP4 boxes do not hold together (VideoFiles::boxesWhole)
// is never placed: a cached one is encoded again, a freshly encoded one is an error.
//
// Thread contract: make() may be called from any thread; it runs its own workers and joins them.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace content_server {

struct StoryVideos {
    // Bumped when the picture or the encoding changes, so that old cached videos are not used.
    static constexpr int kGeneratorVersion = 3;

    struct Job {
        std::string path;      // the video to write
        std::string audioPath; // the spoken MP3 it plays
        uint32_t seconds = 0;  // its length as the lists announce it (the sound followed by silence)
        uint32_t pictureId = 0;
        std::string title;
    };

    // "video/story_<spoken id>.mp4": the video of a spoken text, relative to the data folder.
    static std::string storyVideoPath(uint32_t spokenId);

    // Writes every job's video (from the cache where it has it, encoded in parallel otherwise, with one
    // progress line per video encoded). `cacheDir` empty: no cache; `workers` 0: one per hardware thread.
    static core::Status make(const std::vector<Job>& jobs, const std::string& cacheDir, unsigned workers,
                             std::ostream& progress);
};

} // namespace content_server
