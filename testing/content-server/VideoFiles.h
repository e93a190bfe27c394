#pragma once
// The content server's sample videos: short MP4 clips (a moving test pattern with a tone; MPEG-4 Visual
// video at 160×120, 15 frames a second, AAC mono audio), encoded with libavcodec/libavformat the first time
// a server starts on a data folder and kept there, so later starts reuse them. Every good clip is written
// with its index ("moov") before the media data, so a player can start on the first bytes of a download.
// With spoken sample data the videos the lists announce are stories instead (encodeStory, StoryVideos): a
// story's cover with its title, and its text read aloud.
//
// Files, relative to the data folder (served by VideoServant, see there for the addresses):
// - "video/clips/<name>.mp4" for each of clips();
// - kBrokenName: a text file with an ".mp4" name (not a video at all);
// - kTruncatedName: the first half of a clip written with its index at the end, so the index is missing
//   (no player can open it).
// Each file is written to a temporary name and renamed; a file already there is kept.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "testing/content-server/CoverArt.h"

namespace content_server {

struct VideoFiles {
    static constexpr const char* kFolder = "video/clips";
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    static constexpr int kFramesPerSecond = 15;
    static constexpr int kSampleRate = 22050;
    static constexpr const char* kBrokenName = "broken";
    static constexpr const char* kTruncatedName = "truncated";

    struct Clip {
        std::string name;
        double seconds = 0;
        double toneHz = 0;
        // The picture's size (benchmarks make larger clips; the served clips keep the default).
        int width = kWidth;
        int height = kHeight;
    };
    // The good clips, in a fixed order: "pattern-a" (3 s), "pattern-b" (2 s), "pattern-c" (4 s).
    static const std::vector<Clip>& clips();
    // Every file name served (the clips, then kBrokenName and kTruncatedName), without ".mp4".
    static std::vector<std::string> names();
    // "video/clips/<name>.mp4".
    static std::string relativePath(const std::string& name);
    // The good clip that the course address "video/course_<id>.mp4" answers (the courses' videos and the
    // library's video stories use those addresses): clip id modulo the number of good clips.
    static const Clip& courseClip(uint32_t id);
    // Its length as the catalogue announces it: whole seconds, rounded up.
    static uint32_t courseSeconds(uint32_t id);

    // A story video's picture size (CoverArt::Style::Still): the shape of the phone's screen turned
    // sideways, so that the full-screen player shows all of it.
    static constexpr int kStoryWidth = 360;
    static constexpr int kStoryHeight = 240;
    // Mono sound: the first channel of a file's audio, as floats in [-1, 1].
    struct Sound {
        int sampleRate = 0;
        std::vector<float> samples;
    };
    // Decodes the audio of a media file (an MP3 story, an MP4).
    static core::Result<Sound> decodeAudio(const std::string& path);
    // Encodes a story's video to `path` (overwritten), index first: `still` (even sides) with a light bar
    // along its foot that fills as the time passes, and `sound` (AAC at its own rate), `seconds` long (the
    // sound cut to it, or followed by silence).
    static core::Status encodeStory(const std::string& path, const CoverArt::Pixels& still,
                                    const Sound& sound, double seconds);

    // Whether the MP4 file's top-level boxes follow one another to its very end and hold both the index
    // ("moov") and the media data ("mdat"): false for a missing, cut or scrambled file.
    static bool boxesWhole(const std::string& path);

    // Writes the files missing from `dataDir`.
    static core::Status ensure(const std::string& dataDir);
    // Encodes one clip to `path` (overwritten). `indexFirst`: the index precedes the media data.
    static core::Status encode(const std::string& path, const Clip& clip, bool indexFirst = true);
};

} // namespace content_server
