#pragma once
// JSLrc: parsed lyrics in the LRC form (lines of text preceded by [mm:ss.xx] time tags), and JSLrcParser,
// which reads them from text or from a UTF-8 file.
//
//     auto lrc = JSLrcParser::lrcValueWithStr("[ti:Song]\n[00:01.00][00:05.50]Hello\n[00:03.00]World");
//     for (const auto& [seconds, text] : lrc->lyric) show(seconds, text);   // 1 Hello, 3 World, 5.5 Hello
//
// The parser never fails on bad input: it keeps what it could read before the first thing it cannot read
// (a "[" with no "]" after it ends the parse) and drops time tags that are not numbers, are below 0.01 s or
// are not finite. Its work is linear in the text's length. Pure functions, any thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One header tag: {name: value} ("ti" and its title); from a file a header tag is a bare value (`bare`).
struct JSLrcTag {
    std::string name;
    std::string value;
    bool bare = false;
    bool operator==(const JSLrcTag&) const = default;
};

struct JSLrc {
    // Start time in seconds (single precision, >= 0.01, finite) → the text shown from then on. Ordered by
    // time, so iterating gives the lines in play order; a later line with the same time replaced an earlier.
    std::map<float, std::string> lyric;
    // Header tags in the order met.
    std::vector<JSLrcTag> tags;
    // The value of an "[offset:" tag as written.
    std::optional<std::string> offset;

    static std::shared_ptr<JSLrc> lrc() { return std::make_shared<JSLrc>(); }
    // "\n{\nlyric:…,\ntags:…,\noffset:…" for logs.
    std::string description() const;
};

class JSLrcParser {
public:
    // Lyrics of a UTF-8 text; nullptr for an empty text.
    static std::shared_ptr<JSLrc> lrcValueWithStr(std::string_view text);
    // Lyrics of a UTF-8 file: nullptr when no file is there, an empty JSLrc when the file is not valid UTF-8.
    // Here "[ti:", "[ar:", "[al:" and "[by:" are all header tags, each kept as a bare value.
    static std::shared_ptr<JSLrc> lrcValueWithFile(const std::string& path);
};
