#pragma once
// The first step of showing a page from outside: markup is cut down to what the HTML engine can take
// safely before it is parsed. The engine's parser slows down with the square of the element nesting
// depth (ten thousand nested <div>s take over a second, <b><i><u> repeated a few thousand times several
// seconds) and its layout recurses once per level, so markup nested past a limit, more tags than a limit
// or more bytes than a limit never reach it.
//
//   HtmlMarkup page = filterHtmlMarkup(bytes);
//   document = parse(page.html);          // page.truncated: the end of the page was left out
//
// What the filter does, in one pass over the bytes (no allocation beyond the output):
// - keeps at most kMaxBytes of output; a page cut there is `truncated`;
// - keeps at most kMaxTags tags; the rest of the page is left out (`truncated`);
// - counts the elements that stay open (not the empty ones such as <br> or <img>, nor those that close
//   by themselves such as <p>, <li>, <td>) and drops start tags past kMaxDepth open elements, keeping
//   their content (tables: past kMaxTableDepth open tables); the end tag of an element that is not open is
//   dropped too, so that it cannot close an outer element early;
// - drops scripts with their content (the page is shown without running anything), embedded frames and
//   objects, comments and declarations; an unterminated script or comment ends the page there;
// - passes style sheets, titles and other raw-text elements through unchanged up to their end tag.
// Everything is plain byte work: invalid UTF-8 and NUL bytes go through to the parser, which replaces them.
//
// Thread contract: a pure function; any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

struct HtmlMarkup {
    std::string html;
    bool truncated = false;    // bytes or tags past the limits were left out
    size_t droppedTags = 0;    // start and end tags left out by the nesting limit
    size_t droppedScripts = 0; // scripts, frames and objects left out
};

class HtmlMarkupLimits {
public:
    static constexpr size_t kMaxBytes = 256 * 1024;
    static constexpr size_t kMaxTags = 10000;
    static constexpr size_t kMaxDepth = 96;
    // Tables inside tables: the engine lays each level out again, so their nesting has a lower limit.
    static constexpr size_t kMaxTableDepth = 6;
};

HtmlMarkup filterHtmlMarkup(std::string_view input);

} // namespace ui
