/*
 * Turns each job's MP3, title and picture number into an MP4 at the job's path. make() shares the
 * jobs out among worker threads; each worker looks for the video in the cache by a content key,
 * encodes it there when it is absent or broken, then links or copies it to its target. Without a
 * cache folder it encodes straight to the target. One failed job does not stop the others, and the
 * first failure recorded is what make() returns.
 */
#include "testing/content-server/StoryVideos.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "testing/content-server/CoverArt.h"
#include "testing/content-server/VideoFiles.h"

namespace content_server {

namespace {

namespace fs = std::filesystem;

core::Error storyVideoError(const std::string& message) {
    return core::Error{"content_server.video", 1, message};
}

// What shapes the video goes into the key, so a change to any of it gives a new file name. The
// paths stay out: the same sound, title, picture and length share one cached file wherever they
// are placed.
std::string cacheKey(const StoryVideos::Job& job, const std::string& mp3) {
    return core::digest::sha1Hex(
        std::to_string(StoryVideos::kGeneratorVersion) + "\n" + std::to_string(VideoFiles::kStoryWidth) +
        "x" + std::to_string(VideoFiles::kStoryHeight) + "\n" + std::to_string(job.pictureId) + "\n" +
        job.title + "\n" + std::to_string(job.seconds) + "\n" + core::digest::sha1Hex(mp3));
}

// Encodes one job's video to `to` through a temporary name.
core::Status encode(const StoryVideos::Job& job, const fs::path& to) {
    auto sound = VideoFiles::decodeAudio(job.audioPath);
    if (!sound.ok()) return sound.error();
    auto still = CoverArt::render(VideoFiles::kStoryWidth, VideoFiles::kStoryHeight, job.pictureId, job.title,
                                  CoverArt::Style::Still);
    if (!still.ok()) return still.error();
    const fs::path tmp = CoverArt::temporaryNameFor(to);
    // The length passed is the announced one, not the sound's own.
    if (auto s = VideoFiles::encodeStory(tmp.string(), still.value(), sound.value(), job.seconds); !s) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return s;
    }
    // A video that does not hold together is never placed: the app would meet an undecodable file.
    if (!VideoFiles::boxesWhole(tmp.string())) {
        std::error_code ec;
        fs::remove(tmp, ec);
        return storyVideoError("the encoder wrote a broken MP4 for " + job.title);
    }
    std::error_code ec;
    // The finished file takes its name in one step, so a reader of `to` does not meet a
    // half-written video.
    fs::rename(tmp, to, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return storyVideoError("cannot rename " + tmp.string());
    }
    return core::Status::success();
}

} // namespace

std::string StoryVideos::storyVideoPath(uint32_t spokenId) {
    return "video/story_" + std::to_string(spokenId) + ".mp4";
}

core::Status StoryVideos::make(const std::vector<Job>& jobs, const std::string& cacheDir, unsigned workers,
                               std::ostream& progress) {
    const fs::path cache(cacheDir);
    std::mutex mutex; // guards `progress`, `failure`, `done` and `announced`
    std::optional<core::Error> failure;
    size_t done = 0;
    bool announced = false;
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each index is handed out once: with 3 jobs and 2 workers, 0, 1 and 2 go to whichever is
        // free, and each worker stops at its first number of 3 or more.
        for (size_t n = next++; n < jobs.size(); n = next++) {
            const Job& job = jobs[n];
            const fs::path target(job.path);
            std::error_code ec;
            fs::create_directories(target.parent_path(), ec);
            core::Status status = core::Status::success();
            bool encoded = false;
            if (cache.empty()) {
                status = encode(job, target);
                encoded = true;
            } else {
                const auto mp3 = core::files::readAll(job.audioPath);
                if (!mp3) {
                    status = storyVideoError("cannot read " + job.audioPath);
                } else {
                    const fs::path cached = cache / (cacheKey(job, *mp3) + ".mp4");
                    // A cached video that does not hold together (cut or scrambled) is made again.
                    if (!VideoFiles::boxesWhole(cached.string())) {
                        {
                            // The lock's own block ends before the encoding, which would otherwise
                            // hold up the other workers.
                            std::lock_guard lock(mutex);
                            if (!announced) {
                                progress << "content server: making the story videos (once; later starts use "
                                         << cacheDir << ")" << std::endl;
                                announced = true;
                            }
                        }
                        fs::create_directories(cache, ec);
                        status = encode(job, cached);
                        encoded = true;
                    }
                    if (status && !CoverArt::linkOrCopy(cached, target))
                        status = storyVideoError("cannot place " + job.path);
                }
            }
            // The mutex is not recursive; the announcement's lock above has been released by now.
            std::lock_guard lock(mutex);
            if (!status) {
                // Later failures are dropped, and the worker goes on to its next job.
                if (!failure) failure = status.error();
                continue;
            }
            // Counts the videos encoded; one taken from the cache prints no line.
            if (encoded) progress << "  [video " << ++done << "] " << job.title << std::endl;
        }
    };
    unsigned count = workers != 0 ? workers : std::thread::hardware_concurrency();
    // hardware_concurrency() may answer 0, which becomes 1. Eight threads for 3 jobs become 3, and
    // an empty job list still gives a valid range of 1 to 1.
    count = std::clamp<unsigned>(count, 1, static_cast<unsigned>(std::max<size_t>(jobs.size(), 1)));
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread works too.
    for (unsigned i = 1; i < count; ++i)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    // Read without the lock, as the workers have been joined.
    if (failure) return *failure;
    return core::Status::success();
}

} // namespace content_server
