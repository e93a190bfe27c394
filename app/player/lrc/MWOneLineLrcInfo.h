#pragma once
// MWOneLineLrcInfo: one line of lyrics as the lyric view shows it. A plain record; the view sets `isShow`
// (the current line) and `height` (the wrapped text's height).
#include <string>

struct MWOneLineLrcInfo {
    bool isShow = false;
    // The line's text, or a header tag's value.
    std::string content;
    float height = 0;
    // A timed line: its start in seconds as a decimal text ("5.5"); a header line: the tag's name ("ti").
    std::string timeORinfo;
};
