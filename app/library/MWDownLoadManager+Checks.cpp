// The checks of the download road that keep what it stores sound: a partial file goes with its resume
// record, and lyrics stay within the size the lyric reader accepts.
#include <filesystem>

#include "app/library/MWDownLoadManager.h"
#include "app/player/lrc/MWLRCManager.h"
#include "platform/core/Files.h"

void MWDownLoadManager::removePartialFile(const std::string& partialPath) {
    std::error_code ec;
    std::filesystem::remove(partialPath, ec);
    std::filesystem::remove(net::HttpRequest::resumeValidatorPath(partialPath), ec);
}

void MWDownLoadManager::limitLyricRequest(net::HttpRequest& request) {
    request.setMaxDownloadBytes(MWLRCManager::kMaxLyricBytes);
}

bool MWDownLoadManager::lyricFileFitsCap(const std::string& path) {
    auto size = core::files::fileSize(path);
    return size && *size <= MWLRCManager::kMaxLyricBytes;
}
