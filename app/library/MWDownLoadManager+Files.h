#pragma once
// The download engine's file helpers, shared by its source files (MWDownLoadManager*.cpp) and by nothing
// else: the partial-download log, the pending-adds journal's lines, reply header parsing, and the
// disk-full alert.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/MWDiskFullAlerts.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Alert.h"

namespace mw_download_files {

namespace fs = std::filesystem;

inline bool onMainThread() {
    return core::RunLoop::main()->isCurrent();
}

// The home's Documents and Library/Caches folders by name, asked of core::AppFolders once per home (its
// generation): each of its answers checks the folder on the disk, and the engine names a story's files a
// few dozen times while it downloads them. Naming is all this does: the steps that write into a folder
// make it first (queueing a story's requests, accepting a finished file). Any thread.
struct FolderNames {
    uint64_t generation = 0;
    std::string documents;
    std::string caches;
};

inline FolderNames folderNames() {
    static auto* mutex = new std::mutex; // never destroyed: the work queue names files up to exit
    static auto* names = new FolderNames;
    const uint64_t generation = core::AppFolders::generation();
    {
        std::lock_guard lock(*mutex);
        if (names->generation == generation) return *names;
    }
    FolderNames fresh{generation, core::AppFolders::documents(), core::AppFolders::caches()};
    std::lock_guard lock(*mutex);
    if (core::AppFolders::generation() == generation) *names = fresh; // else the home changed meanwhile
    return fresh;
}

inline std::string documentsFolder() {
    return folderNames().documents;
}

inline std::string cachesFolder() {
    return folderNames().caches;
}

// MWUtilityClass::fileWithPath(name): a file of the story folder (Documents/daduZudod).
inline std::string storyFile(const std::string& name) {
    return documentsFolder() + "/daduZudod/" + name;
}

inline bool downloadsVideoEnabled() {
    return MWUserDefaults::boolForKey("videoEnable");
}

inline void removeDownloadFile(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

inline bool downloadFileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Replaces the file with the bytes through a temporary file renamed over it, without waiting for the disk:
// the engine's records have to outlive the process (the system's file cache does), not the machine, and a
// sync costs more than the rest of a story's file work on a busy disk. A reader sees the old file or the
// new one, whole.
inline core::Status replaceUnsynced(const std::string& path, std::string_view bytes) {
    const std::string tmp = path + ".tmp";
    int fd = core::files::openForWriting(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return core::Error{core::files::kDomain, errno, "cannot create " + tmp};
    }
    bool ok = core::files::writeAll(fd, bytes);
    const int err = errno;
    ::close(fd);
    if (!ok) {
        removeDownloadFile(tmp);
        return core::Error{core::files::kDomain, err, "cannot write " + tmp};
    }
    auto moved = core::files::rename(tmp, path);
    if (!moved) removeDownloadFile(tmp);
    return moved;
}

// A log appended to line by line, its file kept open between appends: on a busy disk opening and closing
// the file costs more than the line. Opened again when the path changes, and when the file it holds is no
// longer linked (removed or replaced meanwhile, by its owner's rewrite or by anyone else), so that a line
// never goes to a file nobody reads. Under the caller's lock.
class KeptAppendFile {
public:
    KeptAppendFile() = default;
    KeptAppendFile(const KeptAppendFile&) = delete;
    KeptAppendFile& operator=(const KeptAppendFile&) = delete;
    ~KeptAppendFile() { close(); }

    core::Status append(const std::string& path, std::string_view bytes) {
        if (fd_ >= 0 && path != path_) close();
        if (fd_ >= 0) {
            struct stat status {};
            if (::fstat(fd_, &status) != 0 || status.st_nlink == 0) close();
        }
        if (fd_ < 0) {
            fd_ = core::files::openForWriting(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd_ < 0) return core::Error{core::files::kDomain, errno, "cannot open " + path};
            path_ = path;
        }
        if (!core::files::writeAll(fd_, bytes)) {
            const int err = errno;
            close();
            return core::Error{core::files::kDomain, err, "cannot append to " + path};
        }
        return core::Status::success();
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        path_.clear();
    }

private:
    int fd_ = -1;
    std::string path_;
};

// The record left beside a partial file by earlier builds (<partial>.info): {"url": address, "length": whole
// length or 0 when not known yet}.
inline core::Json readPartialInfo(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return core::Json::object();
    }
    auto parsed = core::Json::parse(in, nullptr, false);
    return parsed.is_object() ? parsed : core::Json::object();
}

inline uint64_t recordedLength(const core::Json& info) {
    auto it = info.find("length");
    return it != info.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// The records of every partial file, in one log beside them: Caches/partialDownloads.log, one JSON object a
// line, {"file": partial file name, "url": address, "length": whole length or 0} to record one and
// {"drop": name} to forget it. A story whose file took its finished name is recorded there too until its
// move into the library is saved: {"finished": finished file name, "id": story id, "length": its length},
// forgotten with {"saved": name} (a partial and a finished file may share a name: a video's). One file for
// all stories: a small file created and deleted per story costs more than the rest of the story's file work
// on some file systems. Appended without a flush (the record is advisory: a line cut short by the end of the
// process is skipped, and that partial file is then continued as the server allows); the lines that settle
// a finish step (its drops and saves) go in one append; rewritten atomically, without a sync either, when it
// has grown well past what it describes, emptied in place when nothing is recorded. Process-wide, for the
// home of the moment; any thread (the engine writes it on the work queue).
class PartialLog {
public:
    struct Entry {
        std::string url;
        uint64_t length = 0;
    };

    static PartialLog& shared() {
        static auto* log = new PartialLog; // never destroyed: the work queue reaches it up to exit
        return *log;
    }

    // A launch reads the log again at its next use.
    void forget() {
        std::lock_guard lock(mutex_);
        path_.clear();
        file_.close();
    }

    struct FinishedEntry {
        int64_t storyID = 0;
        uint64_t length = 0;
    };

    // Recorded on the thread that finished the story, before its save waits: appended, never rewritten
    // here (a rewrite syncs the disk); a line cut short before it is closed first.
    void finished(const std::string& finishedPath, int64_t storyID, uint64_t length) {
        std::lock_guard lock(mutex_);
        loadLocked();
        const std::string name = fileName(finishedPath);
        finished_[name] = FinishedEntry{storyID, length};
        std::string line = finishedLine(name, finished_[name]) + "\n";
        if (rewriteNext_) {
            line.insert(0, "\n"); // the cut line stays a line of its own, skipped when read
            rewriteNext_ = false;
        }
        if (auto status = file_.append(path_, line); !status) {
            LOG_WARN("download", "a finished download could not be recorded: " << status.error().message);
        }
        ++lines_;
    }

    // The story's move into the library is saved.
    void saved(const std::string& finishedPath) { settle({}, {finishedPath}); }

    // A finish step has run: the records of these partial files are dropped (and an earlier build's record
    // beside each), and the stories of these finished files are saved in the library. One append at most.
    void settle(const std::vector<std::string>& partialPaths, const std::vector<std::string>& finishedPaths) {
        std::lock_guard lock(mutex_);
        loadLocked();
        std::string lines;
        size_t count = 0;
        for (const auto& path : partialPaths) {
            removeDownloadFile(path + ".info"); // an earlier build's record
            if (records_.erase(fileName(path)) == 0) continue;
            lines += core::Json{{"drop", fileName(path)}}.dump() + "\n";
            ++count;
        }
        for (const auto& path : finishedPaths) {
            if (finished_.erase(fileName(path)) == 0) continue;
            lines += core::Json{{"saved", fileName(path)}}.dump() + "\n";
            ++count;
        }
        if (count > 0) forgetLocked(lines, count);
    }

    // By finished file name.
    std::map<std::string, FinishedEntry> finishedEntries() {
        std::lock_guard lock(mutex_);
        loadLocked();
        return finished_;
    }

    std::optional<Entry> find(const std::string& partialPath) {
        std::lock_guard lock(mutex_);
        loadLocked();
        auto it = records_.find(fileName(partialPath));
        if (it != records_.end()) return it->second;
        auto info = readPartialInfo(partialPath + ".info"); // an earlier build's record
        auto url = info.find("url");
        if (url == info.end() || !url->is_string()) return std::nullopt;
        return Entry{url->get<std::string>(), recordedLength(info)};
    }

    void set(const std::string& partialPath, const Entry& entry) {
        std::lock_guard lock(mutex_);
        loadLocked();
        const std::string name = fileName(partialPath);
        records_[name] = entry;
        appendLocked(core::Json{{"file", name}, {"url", entry.url}, {"length", entry.length}}.dump() + "\n",
                     1);
    }

    void drop(const std::string& partialPath) { settle({partialPath}, {}); }

private:
    static std::string fileName(const std::string& path) { return fs::path(path).filename().string(); }

    static std::string finishedLine(const std::string& name, const FinishedEntry& entry) {
        return core::Json{{"finished", name}, {"id", entry.storyID}, {"length", entry.length}}.dump();
    }

    // After records were taken out of the maps: `lines` (`count` of them) say so.
    void forgetLocked(const std::string& lines, size_t count) {
        if (records_.empty() && finished_.empty()) {
            // Emptied in place: the file (and its inode) stays for the next record.
            if (int fd = core::files::openForWriting(path_, O_WRONLY | O_TRUNC, 0600); fd >= 0) ::close(fd);
            lines_ = 0;
            rewriteNext_ = false;
            return;
        }
        appendLocked(lines, count);
    }

    // Reads the log of the current home, once (again after a change of home).
    void loadLocked() {
        const std::string path = cachesFolder() + "/partialDownloads.log";
        if (path == path_) return;
        path_ = path;
        file_.close();
        records_.clear();
        finished_.clear();
        lines_ = 0;
        rewriteNext_ = false;
        auto bytes = core::files::readAll(path_);
        if (!bytes) return;
        // A line cut short at the end: the next change rewrites the log, so that it is not appended to it.
        rewriteNext_ = !bytes->empty() && bytes->back() != '\n';
        size_t begin = 0;
        while (begin < bytes->size()) {
            size_t end = bytes->find('\n', begin);
            if (end == std::string::npos) end = bytes->size();
            auto line = core::Json::parse(bytes->substr(begin, end - begin), nullptr, false);
            begin = end + 1;
            if (!line.is_object()) continue; // cut short
            ++lines_;
            if (auto file = line.find("file"); file != line.end() && file->is_string()) {
                auto url = line.find("url");
                if (url == line.end() || !url->is_string()) continue;
                records_[file->get<std::string>()] = Entry{url->get<std::string>(), recordedLength(line)};
            } else if (auto drop = line.find("drop"); drop != line.end() && drop->is_string()) {
                records_.erase(drop->get<std::string>());
            } else if (auto done = line.find("finished"); done != line.end() && done->is_string()) {
                auto id = line.find("id");
                if (id == line.end() || !id->is_number_integer()) continue;
                finished_[done->get<std::string>()] = FinishedEntry{id->get<int64_t>(), recordedLength(line)};
            } else if (auto saved = line.find("saved"); saved != line.end() && saved->is_string()) {
                finished_.erase(saved->get<std::string>());
            }
        }
    }

    // Whole lines, `count` of them.
    void appendLocked(const std::string& lines, size_t count) {
        if (rewriteNext_ || lines_ >= 4 * (records_.size() + finished_.size()) + 64) {
            rewriteNext_ = false;
            std::string bytes;
            for (const auto& [name, entry] : records_) {
                bytes +=
                    core::Json{{"file", name}, {"url", entry.url}, {"length", entry.length}}.dump() + "\n";
            }
            for (const auto& [name, entry] : finished_) {
                bytes += finishedLine(name, entry) + "\n";
            }
            file_.close(); // its file is replaced
            if (auto status = replaceUnsynced(path_, bytes); !status) {
                LOG_WARN("download",
                         "the partial downloads could not be recorded: " << status.error().message);
            }
            lines_ = records_.size() + finished_.size();
            return;
        }
        if (auto status = file_.append(path_, lines); !status) {
            LOG_WARN("download", "the partial downloads could not be recorded: " << status.error().message);
        }
        lines_ += count;
    }

    std::mutex mutex_;
    std::string path_; // the log read into records_
    KeptAppendFile file_;
    std::map<std::string, Entry> records_;
    std::map<std::string, FinishedEntry> finished_;
    size_t lines_ = 0; // whole lines in the file
    bool rewriteNext_ = false;
};

// "bytes a-b/total" → total; 0 when absent or unparsable.
inline uint64_t contentRangeTotal(const std::string& value) {
    auto slash = value.rfind('/');
    if (slash == std::string::npos || slash + 1 >= value.size()) {
        return 0;
    }
    try {
        size_t used = 0;
        std::string total = value.substr(slash + 1);
        uint64_t n = std::stoull(total, &used);
        return used == total.size() ? n : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

inline std::optional<std::string> headerValue(const net::HeaderMap& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return std::nullopt;
}

// The record of pending adds is a log, one JSON object a line: {"add": the story's dictionary} or
// {"clear": id}. A change appends its lines (no rewrite, no flush to the disk: the record has to outlive the
// process, which the system's file cache does, not the machine); the file is rewritten whole (atomically,
// without a sync either) only when the log has grown well past what it describes, and removed when nothing
// is pending. A line cut short by the end of the process is the last one and is skipped when read.
inline std::string pendingLogLine(const core::Json& line) {
    return line.dump() + "\n";
}

// Under the caller's lock. An empty record leaves no file. `appended` is the caller's file kept for appends
// (this replaces or removes its file).
inline void writePendingAdds(const std::string& path, const std::vector<core::Json>& entries,
                             KeptAppendFile& appended) {
    appended.close();
    if (entries.empty()) {
        removeDownloadFile(path);
        return;
    }
    std::string bytes;
    for (const auto& entry : entries) {
        bytes += pendingLogLine(core::Json{{"add", entry}});
    }
    if (auto status = replaceUnsynced(path, bytes); !status) {
        LOG_WARN("download", "the pending downloads could not be recorded: " << status.error().message);
    }
}

// Under the caller's lock. Whole lines.
inline void appendPendingLines(const std::string& path, const std::string& lines, KeptAppendFile& appended) {
    if (auto status = appended.append(path, lines); !status) {
        LOG_WARN("download", "the pending downloads could not be recorded: " << status.error().message);
    }
}

// The entries the record holds (the whole-array form of earlier builds is read too).
inline std::vector<core::Json> parsePendingAdds(const std::string& bytes) {
    std::vector<core::Json> entries;
    if (auto whole = core::Json::parse(bytes, nullptr, false); whole.is_array()) {
        for (const auto& entry : whole) {
            if (entry.is_object()) entries.push_back(entry);
        }
        return entries;
    }
    auto idOf = [](const core::Json& e) { return e.value("id", int64_t{0}); };
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) end = bytes.size();
        auto line = core::Json::parse(bytes.substr(begin, end - begin), nullptr, false);
        begin = end + 1;
        if (!line.is_object()) continue; // cut short
        if (auto add = line.find("add"); add != line.end() && add->is_object()) {
            const int64_t id = idOf(*add);
            std::erase_if(entries, [&](const core::Json& e) { return idOf(e) == id; });
            entries.push_back(*add);
        } else if (auto clear = line.find("clear"); clear != line.end() && clear->is_number_integer()) {
            const int64_t id = clear->get<int64_t>();
            std::erase_if(entries, [&](const core::Json& e) { return idOf(e) == id; });
        }
    }
    return entries;
}

// A download that ran out of room says so, once while the alert is up (every queued story would fail
// the same way), and not over an alert that tells what else the full disk stopped (a recording); the story
// waits, failed, with its partial file, for the user to start it again.
inline void showDiskFullAlert() {
    static auto* shown = new std::weak_ptr<ui::AlertView>; // main thread only; never destroyed
    if (auto alert = shown->lock(); alert && alert->isVisible()) return;
    if (MWDiskFullAlerts::specificAlertVisible()) return;
    auto alert = std::make_shared<ui::AlertView>("哎呀，设备空间已满啦，删除一些内容后继续下载吧!", "",
                                                 std::weak_ptr<ui::AlertViewDelegate>(), "知道了");
    alert->show();
    *shown = alert;
}

} // namespace mw_download_files
