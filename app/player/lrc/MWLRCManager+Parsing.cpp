// The lyric text reading of MWLRCManager (encodings, LRC lines, time tags): pure functions on bytes, kept
// in the lyric parsing library with JSLrc so that the fuzz target links them without the rest of the app.
#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/player/lrc/MWLRCManager.h"
#include "platform/core/Text.h"

namespace {

// GB 18030 → UTF-8 with iconv; nothing when the bytes are not GB 18030 (an invalid or cut-off sequence).
std::optional<std::string> gb18030ToUtf8(const std::string& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        size_t outLeft = out.size() - done;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        done = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false; // EILSEQ or EINVAL (a sequence cut at the end)
        break;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

} // namespace

std::optional<std::string> MWLRCManager::decodeLyricBytes(const std::string& bytes) {
    std::optional<std::string> text;
    // Valid UTF-8 is taken as it stands: read as GB 18030, UTF-8 Chinese text often decodes without error
    // into other characters, so the order matters. Text that is not UTF-8 is GB 18030 or unreadable.
    if (core::isValidUtf8(bytes)) {
        text = bytes;
        if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);
    } else {
        text = gb18030ToUtf8(bytes);
    }
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::vector<MWOneLineLrcInfo> MWLRCManager::getLRCSuccess(const std::string& text) {
    std::vector<MWOneLineLrcInfo> lines;
    auto lrc = JSLrcParser::lrcValueWithStr(text);
    if (!lrc) return lines;
    lines.reserve(lrc->tags.size() + lrc->lyric.size());
    for (const auto& tag : lrc->tags) {
        MWOneLineLrcInfo line;
        line.timeORinfo = tag.name;
        line.content = tag.value;
        lines.push_back(std::move(line));
    }
    for (const auto& [time, content] : lrc->lyric) {
        MWOneLineLrcInfo line;
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, time);
        line.timeORinfo = ec == std::errc() ? std::string(buffer, end) : std::string("0");
        line.content = content;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<float> MWLRCManager::KeysSortLRC(const JSLrc& lrc) {
    std::vector<float> keys;
    keys.reserve(lrc.lyric.size());
    for (const auto& entry : lrc.lyric)
        keys.push_back(entry.first);
    return keys;
}

std::optional<std::string> MWLRCManager::timeToSecond(const std::string& tag) {
    if (tag.empty() || (tag.find('[') == std::string::npos && tag.find(']') == std::string::npos)) {
        return std::nullopt;
    }
    // "[mm:ss.xx]": minutes at index 1, seconds at index 4; short tags read what is there.
    const auto number = [&tag](size_t from, size_t length) {
        if (from >= tag.size()) return 0.0;
        const std::string part = tag.substr(from, length);
        double value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        return std::isfinite(value) ? value : 0.0;
    };
    char text[64];
    std::snprintf(text, sizeof text, "%f", number(1, 2) * 60 + number(4, 5));
    return std::string(text);
}
