/*
 * Writes the sample lyric files into the data folder and enters them in the catalogue. generate()
 * creates the folder, converts the one text that needs it, writes the files and only then edits
 * the stories, so an error on the way leaves the catalogue untouched, though files already written
 * remain.
 */
#include "testing/content-server/LyricFiles.h"

#include <iconv.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/Files.h"

namespace content_server {

namespace {

core::Error lyricError(const std::string& message) {
    return core::Error{"content_server.lyrics", 1, message};
}

} // namespace

std::string LyricFiles::lyricPath(int64_t storyId) {
    return std::string(kFolder) + "/" + std::to_string(storyId) + "_V" + std::to_string(kVersion) + ".lrc";
}

std::string LyricFiles::utf8Text() {
    // The line with two time tags belongs at both 1.5 s and 2.5 s, so the order of the file is not
    // the order of time: 2.50 stands before 2.00.
    return "[ti:小星星]\n"
           "[ar:Sample Singer]\n"
           "[00:00.50]一闪一闪亮晶晶\n"
           "[00:01.00]Twinkle, twinkle, little star\n"
           "[00:01.50][00:02.50]满天都是小星星\n"
           "[00:02.00]How I wonder what you are\n";
}

std::string LyricFiles::gb18030Text() {
    return "[ti:月亮兔]\n"
           "[00:00.40]月亮上住着一只兔子\n"
           "[00:01.20]它每天晚上都在捣药\n"
           "[00:02.00]晚安，小兔子\n";
}

std::string LyricFiles::brokenText() {
    return "[ti:Broken Lines]\r\n"
           "[00:00.50]Line one\r\n"
           "a line without any tag\r\n"
           "[]empty tag\r\n"
           "[00:00.00]at zero\r\n"
           "[00:01.50]Line two\r\n"
           "[00:02.00]Line three\r\n"
           "[00:02.50 the last tag never closes\r\n";
}

core::Result<std::string> LyricFiles::toGb18030(const std::string& utf8) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1)) return lyricError("no GB 18030 converter");
    // A GB 18030 character takes at most four bytes and a UTF-8 one at least one, so four bytes
    // for each input byte is enough room.
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Closed before the result is tested, so the failing path releases the converter too.
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return lyricError("text does not convert to GB 18030");
    out.resize(out.size() - outLeft);
    return out;
}

core::Status LyricFiles::generate(const std::string& dir, core::Json& catalogue) {
    namespace fs = std::filesystem;
    const fs::path root(dir);
    if (!core::files::createFolders((root / "lrc").string())) return lyricError("cannot create lrc folder");
    auto gb = toGb18030(gb18030Text());
    if (!gb.ok()) return gb.error();
    const std::pair<int64_t, std::string> files[] = {
        {kUtf8Story, utf8Text()}, {kGb18030Story, gb.value()}, {kBrokenStory, brokenText()}};
    for (const auto& [id, bytes] : files) {
        if (auto status = core::files::writeAtomically((root / lyricPath(id)).string(), bytes); !status) {
            return status;
        }
    }
    if (catalogue.contains("stories")) {
        for (auto& story : catalogue["stories"]) {
            // A story without an id reads as 0, which matches none of the lyric stories, and is
            // left as it is.
            const int64_t id = story.value("id", int64_t{0});
            if (id == kUtf8Story || id == kGb18030Story || id == kBrokenStory) {
                story["lrc"] = lyricPath(id);
                story["lrcFolder"] = kFolder;
                story["lrcVer"] = kVersion;
            }
        }
    }
    return core::Status::success();
}

} // namespace content_server
