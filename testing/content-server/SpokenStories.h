#pragma once
// The sample stories read aloud: each text of StoryTexts is spoken in Mandarin by the espeak-ng program
// (called as a program, one sentence per call), encoded as MP3 with LAME and given an LRC whose lines start
// where their sentences start. The sentence times are exact by construction: the story's audio is the
// sentences' audio laid end to end, so a line starts at the sum of the lengths before it.
//
//     SpokenStories::Settings settings;               // voice, speed, bit rate, cache folder, workers
//     auto spoken = SpokenStories::generate(dataDir, settings, catalogue, std::cerr);
//
// Synthesis is slow (about a minute for the whole set on eight cores), so every spoken text is kept in a
// cache folder outside the data folder ("<key>.mp3" and "<key>.json", the key a digest of the generator
// version, the settings and the text): a later generation copies from there and synthesises nothing. The
// cache is written atomically (temporary name, then rename), so an interrupted run leaves no half files.
//
// Thread contract: generate() and synthesise() may be called from any thread; generate() runs its own
// worker threads and joins them before it returns.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "testing/content-server/StoryTexts.h"

namespace content_server {

class SpokenStories {
public:
    // The sample story ids of the spoken texts: kFirstSpokenStory + the text's index in StoryTexts::all().
    static constexpr int kFirstSpokenStory = 1101;
    // Bumped when the synthesis or the encoding changes, so that old cache entries are not used.
    static constexpr int kGeneratorVersion = 1;

    struct Settings {
        std::string program = "espeak-ng";
        // The Mandarin voice that reads characters as Mandarin syllables (espeak-ng 1.51's plain "cmn"
        // voice reads them as English pinyin spellings).
        std::string voice = "cmn-latn-pinyin";
        int wordsPerMinute = 140; // a little slower than espeak-ng's 175, for small listeners
        int kbps = 32;            // what the catalogue announces for every story
        std::string cacheDir;     // empty: no cache
        unsigned workers = 0;     // 0: one per hardware thread
        // The texts to speak (indexes into StoryTexts::all()); empty: all of them.
        std::vector<size_t> only;
    };

    // One spoken text.
    struct Speech {
        std::string mp3;
        double seconds = 0;
        std::vector<double> sentenceStarts; // one per sentence, rising, each < seconds
    };

    // Whether the program answers (`program --version` exits with 0).
    static bool available(const Settings& settings);
    // Speaks `sentences` one after another and encodes them as one MP3 with `title` as its ID3 title.
    static core::Result<Speech> synthesise(const std::vector<std::string>& sentences,
                                           const std::string& title, const Settings& settings);
    // The LRC of a spoken text: title and artist tags, then one "[mm:ss.xx]" line per sentence.
    static std::string lrc(const std::string& title, const std::string& narrator,
                           const std::vector<std::string>& sentences, const std::vector<double>& starts);

    // Speaks `texts` (from the cache where it has them, in parallel otherwise, with one progress line per
    // text synthesised) and answers their speech in the same order; `what` names them in the progress.
    static core::Result<std::vector<Speech>> speak(std::span<const StoryText> texts, const Settings& settings,
                                                   const std::string& what, std::ostream& progress);
    // Writes a spoken text into the data folder `dir`: unless `audio` is empty, its MP3 at that path in the
    // folder (a link to the cache's file where there is one); unless `lyrics` is empty, its LRC at that
    // path, GB 18030 when `gb18030` is set, UTF-8 otherwise.
    static core::Status place(const std::string& dir, const StoryText& text, const Speech& speech,
                              const Settings& settings, const std::string& audio, const std::string& lyrics,
                              bool gb18030);

    // Speaks the texts (from the cache where it has them, in parallel otherwise, with one progress line per
    // text on `progress`) and writes, in the data folder `dir`, "audio/<id>.mp3" and "lrc/<id>_V1.lrc" (every
    // third one GB 18030, the others UTF-8). `catalogue` gets "spoken": one record per text with id, name,
    // kind ("story" or "rhyme"), narrator, audio, lrc, lrcVer, duration (whole seconds, rounded up), size
    // and picture ("story_<id>").
    static core::Status generate(const std::string& dir, const Settings& settings, core::Json& catalogue,
                                 std::ostream& progress);
};

} // namespace content_server
