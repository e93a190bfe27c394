#pragma once
// The texts the content server reads aloud for its sample stories: fables and folk tales retold for small
// children (about one to two minutes each when spoken) and nursery rhymes for the song categories. Every
// text is plain Mandarin in simplified characters; a sentence ends with "。", "！" or "？" (a closing
// quotation mark after it stays with its sentence), which is where the lyric lines break.
//
//     for (const StoryText& t : StoryTexts::all()) {
//         for (const std::string& line : StoryTexts::sentences(t.text)) { ... }
//     }
//
// The table is constant data; any thread.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace content_server {

struct StoryText {
    enum class Kind { Story, Rhyme };
    const char* title;
    Kind kind;
    const char* narrator; // who reads it in the catalogue
    const char* text;
};

struct StoryTexts {
    // Stories first, then rhymes; the order (and so every index) is the same on every run.
    static std::span<const StoryText> all();
    static size_t storyCount(); // the texts of kind Story, which come first
    // The text split into sentences (trimmed, none empty), in order.
    static std::vector<std::string> sentences(std::string_view text);

    // The small sample stories of catalogue.json (ids 1001 to 1004, in that order), each titled as the
    // catalogue names it. "小星星" is the rhyme of all() itself, so both ids read the same words.
    static std::span<const StoryText> samples();
    // The talks of the listening course, lesson n at entry n - 1, each titled with the lesson's name.
    static std::span<const StoryText> lessons();
};

} // namespace content_server
