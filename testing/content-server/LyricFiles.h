#pragma once
// The content server's lyric files: LRC texts for some sample stories, served as plain files from
// "lrc/<story id>_V1.lrc" (the name a story's lyric address ends with for lyric version 1):
// - kUtf8Story: UTF-8 with a title tag, an artist tag and Chinese and English lines;
// - kGb18030Story: the same kind of text encoded as GB 18030;
// - kBrokenStory: UTF-8 with broken lines (a tag without its "]", a line without any tag, an empty tag,
//   a line at 0 s, Windows line ends) around lines that read;
// - kNoLyricsStory: no file at all (its address answers 404).
// Each line's time falls inside the 3-second sample story. generate() writes the files and gives each
// story of `catalogue` that has lyrics the members "lrc" (the file's path in the data folder),
// "lrcFolder" (kFolder: with the server's host as the story's domain, the folder its lyric address is made
// from) and "lrcVer" (kVersion).
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Json.h"

namespace content_server {

struct LyricFiles {
    static constexpr int64_t kUtf8Story = 1001;
    static constexpr int64_t kGb18030Story = 1002;
    static constexpr int64_t kBrokenStory = 1003;
    static constexpr int64_t kNoLyricsStory = 1004;
    static constexpr const char* kFolder = "lrc";
    static constexpr int64_t kVersion = 1;

    // "lrc/<id>_V1.lrc", relative to the data folder.
    static std::string lyricPath(int64_t storyId);
    // The UTF-8 text of the kUtf8Story and kGb18030Story files (before encoding).
    static std::string utf8Text();
    static std::string gb18030Text();
    // The bytes of the kBrokenStory file.
    static std::string brokenText();
    // Converts UTF-8 to GB 18030 with iconv (errors: a text that does not convert).
    static core::Result<std::string> toGb18030(const std::string& utf8);

    static core::Status generate(const std::string& dir, core::Json& catalogue);
};

} // namespace content_server
