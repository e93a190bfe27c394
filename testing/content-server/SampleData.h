#pragma once
// The content server's sample data, generated into an empty data folder: a small catalogue
// ("catalogue.json": ages, categories, albums, stories), MP3 stories encoded with LAME from synthesised
// tones ("audio/<story id>.mp3", 32 kbps mono), with Options::speech the spoken stories of SpokenStories
// ("spoken" in catalogue.json), and pictures drawn with Cairo and Pango ("images/*.png", CoverArt), the
// photo walls' pool among them ("images/photowall/", CommunitySamples).
// Generation is deterministic; every file is written to a temporary name and renamed.
//
// Every story is also served as the app's enciphered story files ("audio/sealed/<id>-<kind>.mp3", see
// SealedKind): the 20-byte container header (a 16-byte format tag, then algorithm, a, b, c) followed by the
// transformed MP3, for algorithms 0, 2 and 3, and the headerless form (every byte complemented, no header).
// The server makes them itself (it does not link the app): sealStory is the inverse of the app's decipher,
// and the app's tests check that the two agree.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "testing/content-server/SpokenStories.h"

namespace content_server {

// A folder of a resource address as the lists give it under their "domain": scrambled (the segment reversed,
// then each pair of neighbours swapped); the client unscrambles it and appends the file's name.
inline std::string scrambledFolder(std::string_view plain) {
    std::string s(plain.rbegin(), plain.rend());
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        std::swap(s[i], s[i + 1]);
    return s;
}

// How the sample data is made. By default (tests) every story is a few seconds of tones; with `speech`
// the library's stories are the spoken texts of SpokenStories (from its cache, or synthesised once with
// progress on `progress`, standard error when null), and so are the small samples 1001 to 1004 (the texts
// of StoryTexts::samples(), with their sentences as lyrics) and the courses' lessons, each announcing
// the length of its speech; every video the lists announce (a video story, a video course) is then its
// text read aloud over its cover and title (StoryVideos, kept in "video" under the speech cache), where
// without speech it is one of the test clips of VideoFiles.
// `coverCache` keeps the drawn pictures between generations (CoverArt::Batch; empty: none).
// `fullCommunity` is read by the servants rather than by the generation: the message centre, the comment
// lists and the photo walls answer CommunitySamples' pages (the program's choice) instead of the few fixed
// samples that tests count on.
struct SampleDataOptions {
    bool speech = false;
    bool fullCommunity = false;
    SpokenStories::Settings speechSettings;
    std::ostream* progress = nullptr;
    std::string coverCache;
};

struct SampleData {
    // The enciphered forms of a story file.
    enum class SealedKind { Algorithm0, Algorithm2, Algorithm3, Headerless };
    // The settings the sample files use (parameters a, b, c; algorithm 2 needs c != 0).
    struct SealSettings {
        uint8_t algorithm = 0;
        uint8_t a = 0;
        uint8_t b = 0;
        uint8_t c = 0;
        bool header = true;
    };
    static constexpr unsigned char kFormatTag[16] = {0x3f, 0x21, 0x29, 0xce, 0x22, 0xad, 0x47, 0x5c,
                                                     0xeb, 0x72, 0xac, 0x01, 0x30, 0x20, 0x19, 0xf6};
    static SealSettings sealSettings(SealedKind kind);
    // "audio/sealed/<id>-a0.mp3", "-a2", "-a3", "-bare" (relative to the data folder).
    static std::string sealedPath(int storyId, SealedKind kind);
    // The story file for these settings: the header (when asked) then every MP3 byte transformed so that
    // the app's decipher gives the MP3 back. Algorithms other than 0, 2 and 3 answer the MP3 unchanged.
    static std::string sealStory(std::string_view mp3, const SealSettings& settings);

    using Options = SampleDataOptions;

    // Generates the sample data when `dir` is missing or empty; leaves a folder with anything in it alone.
    static core::Status generateIfEmpty(const std::string& dir, const Options& options = {});
    // Generates the sample data unless `dir` holds "catalogue.json", which generation writes last (a folder
    // with only other files in it, or one whose generation was interrupted, is generated again).
    static core::Status generateIfIncomplete(const std::string& dir, const Options& options = {});
    // Generates into `dir` (created when missing), replacing the sample files.
    static core::Status generate(const std::string& dir, const Options& options = {});

    // Encodes 16-bit mono samples as MP3 at `kbps` constant bit rate with an ID3v2 title.
    static core::Result<std::string> encodeMp3(const std::vector<short>& pcm, int sampleRate, int kbps,
                                               const std::string& title);

    // Encodes `seconds` of tones (one frequency after another, in equal parts) as MP3: `sampleRate` Hz,
    // mono, `kbps` constant bit rate, with an ID3v2 title.
    static core::Status encodeTones(const std::string& path, double seconds,
                                    const std::vector<double>& frequencies, const std::string& title,
                                    int sampleRate = 22050, int kbps = 32);
    // Draws a `width` x `height` picture: a colour taken from `seed`, circles, and the low 8 bits of `seed`
    // as stripes.
    static core::Status drawPicture(const std::string& path, int width, int height, int seed);
};

} // namespace content_server
