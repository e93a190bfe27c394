#include "app/foundation/MWLibraryRecovery.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/foundation/CDFolder.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/CDStory.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWLocalStoryHelper.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Dates.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoryInfoFolder = "storyInfo";
// The recordings' MP3 files: the display name, then the moment it was saved (MWStoryRecorder::mp3FileName),
// whose year is the date formatter's week-based year; read with the calendar year first.
constexpr const char* kRecordStampPattern = "YYYYMMddHHmmss";
constexpr const char* kCalendarStampPattern = "yyyyMMddHHmmss";

std::optional<int64_t> parseID(const std::string& text) {
    int64_t id = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || ptr != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

std::string readHead(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(limit, '\0');
    in.read(bytes.data(), std::streamsize(limit));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

uint32_t syncsafe(const unsigned char* p) {
    return (uint32_t(p[0] & 0x7f) << 21) | (uint32_t(p[1] & 0x7f) << 14) | (uint32_t(p[2] & 0x7f) << 7) |
           uint32_t(p[3] & 0x7f);
}

uint32_t bigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The size of an ID3v2 tag at the start (0 when there is none).
size_t id3Size(const std::string& head) {
    if (head.size() < 10 || head.compare(0, 3, "ID3") != 0) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const bool footer = (p[5] & 0x10) != 0;
    return 10 + syncsafe(p + 6) + (footer ? 10 : 0);
}

bool validUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + size_t(n) >= s.size()) return false;
        for (int k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + size_t(k)]) >> 6) != 2) return false;
        i += size_t(n) + 1;
    }
    return true;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

// A text frame's body (its encoding byte first) as UTF-8.
std::string frameText(const std::string& body) {
    if (body.empty()) return {};
    const auto encoding = static_cast<unsigned char>(body[0]);
    std::string text = body.substr(1), out;
    if (encoding == 1 || encoding == 2) {
        bool little = false;
        size_t i = 0;
        if (encoding == 1 && text.size() >= 2) {
            little =
                static_cast<unsigned char>(text[0]) == 0xff && static_cast<unsigned char>(text[1]) == 0xfe;
            i = 2;
        }
        for (; i + 1 < text.size(); i += 2) {
            const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
            uint32_t unit = little ? uint32_t(b << 8 | a) : uint32_t(a << 8 | b);
            if (unit == 0) break;
            if (unit >= 0xd800 && unit < 0xdc00 && i + 3 < text.size()) {
                const auto c = static_cast<unsigned char>(text[i + 2]),
                           d = static_cast<unsigned char>(text[i + 3]);
                const uint32_t low = little ? uint32_t(d << 8 | c) : uint32_t(c << 8 | d);
                unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                i += 2;
            }
            appendUtf8(out, unit);
        }
        return out;
    }
    text = text.substr(0, text.find('\0'));
    // Latin-1 by the tag's word; taggers that write UTF-8 bytes there are common, so those are kept.
    if (encoding == 3 || validUtf8(text)) return text;
    for (unsigned char c : text)
        appendUtf8(out, c);
    return out;
}

constexpr const char* kStoredStoryLog = "stored.log";

std::string storedStoryLogPath() {
    return MWUtilityClass::fileWithPath(std::string(kStoryInfoFolder) + "/" + kStoredStoryLog);
}

// Adds the log line "<id> <record JSON>" to `lines`.
void appendRecordLine(std::string& lines, int64_t id, std::string_view record) {
    lines += std::to_string(id);
    lines += ' ';
    lines += record;
    lines += '\n';
}

// Calls `line(id, record)` for every whole line of the log's bytes, in order: a record "<id> <JSON>" with its
// JSON text, a forgotten story "-<id>" with an empty one. A line cut short at the end (no line feed) and a
// line of any other shape are skipped. Answers how many whole lines there were.
template <typename Line> size_t readLogLines(std::string_view bytes, Line&& line) {
    size_t lines = 0;
    size_t begin = 0;
    while (begin < bytes.size()) {
        const size_t end = bytes.find('\n', begin);
        if (end == std::string_view::npos) break; // cut short
        std::string_view text = bytes.substr(begin, end - begin);
        begin = end + 1;
        ++lines;
        const bool forgotten = !text.empty() && text.front() == '-';
        if (forgotten) text.remove_prefix(1);
        const size_t space = forgotten ? text.size() : text.find(' ');
        // A record is a JSON object: a line that is not one whole was cut and joined to the next (cut just
        // after a "}" inside a text, it still ends as an object would).
        if (space == std::string_view::npos ||
            (!forgotten &&
             (space + 1 >= text.size() || text.back() != '}' || !core::Json::accept(text.substr(space + 1)))))
            continue;
        auto id = parseID(std::string(text.substr(0, space)));
        if (!id) continue;
        line(*id, forgotten ? std::string_view() : text.substr(space + 1));
    }
    return lines;
}

// The records of the stories in the downloaded folders, in one log beside their files
// (storyInfo/stored.log): a line "<id> <record JSON>" for every story entering a downloaded folder, "-<id>"
// for one leaving them; the last line of an id holds. The stories of one save go in one append: a small file
// created and renamed per story cost more than the rest of its move into the library on some file systems.
// Appended without a flush, as the media files it describes are written (a record that never reached the
// disk is rebuilt from the file's tag); a line cut short by the end of the process is skipped when read,
// and the next append starts on a line of its own. Rewritten atomically and flushed (a rewrite that never
// reached the disk would lose every record at once), with one line a story once it holds well over twice as
// many lines. Earlier builds wrote one file a story,
// storyInfo/<id>.json: still read where the log has no line of the story, removed when it is forgotten.
// Process-wide, for the home of the moment: what it knows of the file is read again whenever the file is
// not the one it last wrote (another home, removed, replaced, grown by another hand). Any thread.
class StoredStoryLog {
public:
    static StoredStoryLog& shared() {
        static auto* log = new StoredStoryLog; // never destroyed: the work queue reaches it up to exit
        return *log;
    }

    void note(const std::vector<std::pair<int64_t, std::string>>& records) {
        if (records.empty()) return;
        std::lock_guard lock(mutex_);
        currentLocked();
        std::string lines;
        for (const auto& [id, record] : records) {
            appendRecordLine(lines, id, record);
        }
        if (!appendLocked(lines, records.size())) return;
        for (const auto& [id, record] : records)
            live_.insert(id);
        compactLocked();
    }

    void forget(const std::vector<int64_t>& ids) {
        std::lock_guard lock(mutex_);
        currentLocked();
        std::string lines;
        size_t count = 0;
        for (int64_t id : ids) {
            if (live_.count(id) == 0) continue;
            lines += "-" + std::to_string(id) + "\n";
            ++count;
        }
        if (count > 0 && appendLocked(lines, count)) {
            for (int64_t id : ids)
                live_.erase(id);
            compactLocked();
        }
    }

    bool holds(int64_t id) {
        std::lock_guard lock(mutex_);
        currentLocked();
        return live_.count(id) > 0;
    }

    // Every story's record (its JSON text) as the file holds them now.
    std::map<int64_t, std::string> records() {
        std::lock_guard lock(mutex_);
        auto bytes = core::files::readAll(storedStoryLogPath());
        std::map<int64_t, std::string> found;
        if (!bytes) return found;
        readLogLines(*bytes, [&](int64_t id, std::string_view record) {
            if (record.empty())
                found.erase(id);
            else
                found[id] = std::string(record);
        });
        return found;
    }

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1; // -1: no file
        bool operator==(const Identity&) const = default;
    };

    static Identity identityOf(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return {};
        return {status.st_dev, status.st_ino, status.st_size};
    }

    // What is known of the file is the file's: read again when it is not.
    void currentLocked() {
        const std::string path = storedStoryLogPath();
        if (path == path_ && identityOf(path) == identity_) return;
        path_ = path;
        live_.clear();
        lines_ = 0;
        cut_ = false;
        auto bytes = core::files::readAll(path_);
        identity_ = identityOf(path_);
        if (!bytes) return;
        cut_ = !bytes->empty() && bytes->back() != '\n';
        lines_ = readLogLines(*bytes, [&](int64_t id, std::string_view record) {
            if (record.empty())
                live_.erase(id);
            else
                live_.insert(id);
        });
    }

    // Whole lines, `count` of them.
    bool appendLocked(std::string lines, size_t count) {
        if (identity_.size < 0) core::files::createFolders(fs::path(path_).parent_path().string());
        if (cut_) lines.insert(0, "\n"); // the cut line stays a line of its own, skipped when read
        const int fd = core::files::openForWriting(path_, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        bool written = fd >= 0 && core::files::writeAll(fd, lines);
        const int err = errno;
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0) identity_ = {status.st_dev, status.st_ino, status.st_size};
        if (fd >= 0) ::close(fd);
        if (!written) {
            LOG_WARN("library",
                     "the records of " << count << " stories were not written: " << std::strerror(err));
            path_.clear(); // what reached the file is read again before the next change
            return false;
        }
        cut_ = false;
        lines_ += count;
        return true;
    }

    // One line a story again once the log holds well over twice as many lines (forgotten stories, stories
    // noted again).
    void compactLocked() {
        if (lines_ <= 2 * live_.size() + 64) return;
        auto bytes = core::files::readAll(path_);
        if (!bytes) return;
        std::map<int64_t, std::string_view> last;
        readLogLines(*bytes, [&](int64_t id, std::string_view record) {
            if (record.empty())
                last.erase(id);
            else
                last[id] = record;
        });
        std::string kept;
        for (const auto& [id, record] : last) {
            appendRecordLine(kept, id, record);
        }
        if (auto status = core::files::writeAtomically(path_, kept, core::files::Flush::ToDisk); !status) {
            LOG_WARN("library", "the story records were not rewritten: " << status.error().message);
            return;
        }
        identity_ = identityOf(path_);
        live_.clear();
        for (const auto& [id, record] : last)
            live_.insert(id);
        lines_ = last.size();
        cut_ = false;
    }

    std::mutex mutex_;
    std::string path_;
    Identity identity_;
    std::set<int64_t> live_; // stories whose last line is a record
    size_t lines_ = 0;       // whole lines in the file
    bool cut_ = false;       // the file ends inside a line
};

// The story's record: its last line in the log (`logged`), else the file an earlier build wrote.
std::shared_ptr<MWAStory> storyFromRecord(int64_t storyID, const std::map<int64_t, std::string>& logged) {
    std::optional<std::string> bytes;
    if (auto it = logged.find(storyID); it != logged.end())
        bytes = it->second;
    else
        bytes = core::files::readAll(MWLibraryRecovery::storyInfoPath(storyID));
    if (!bytes) return nullptr;
    auto entry = core::Json::parse(*bytes, nullptr, false);
    if (!entry.is_object()) return nullptr;
    auto story = MWAStory::initWithDictionary(entry);
    if (!story || story->storyID() != storyID) return nullptr;
    auto integer = [&](const char* key) -> std::optional<int64_t> {
        auto it = entry.find(key);
        if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
        return it->get<int64_t>();
    };
    if (auto v = integer("storyUpdateTime")) story->setStoryUpdateTime(*v);
    if (auto v = integer("picversion")) story->setPicversion(*v);
    if (auto v = integer("updateTime")) story->setUpdateTime(*v);
    if (auto v = integer("ageBegin")) story->setAgeBegin(*v);
    if (auto v = integer("ageEnd")) story->setAgeEnd(*v);
    if (auto v = integer("ageID"); v && *v >= 0 && *v <= UINT32_MAX) story->setAgeID(uint32_t(*v));
    return story;
}

struct FoundFile {
    int64_t storyID = 0;
    bool video = false;
    int64_t encrypt = 0;
    std::string path;
    fs::file_time_type modified;
};

// The ids of the stories the folder holds; none when they could not be read. A missing folder holds none.
std::optional<std::set<int64_t>> storedStoryIDs(const std::shared_ptr<CDFolder>& folder) {
    std::set<int64_t> ids;
    if (!folder) return ids;
    auto request = CDStory::defaultFetchRequest();
    request.predicate = store::Key("folders").contains(folder->objectID());
    auto found = CDStory::executeFetchRequest(request);
    if (!found) return std::nullopt;
    for (const auto& story : found.value())
        ids.insert(story->storyID());
    return ids;
}

size_t rebuildStories() {
    static const std::regex audio(R"((\d{1,18})_([01])\.mp3)"), video(R"((\d{1,18})\.mp4)");
    const std::string folder = MWUtilityClass::getDaduZudodFolderPath();
    std::map<int64_t, FoundFile> found;
    for (const auto& name : core::files::list(folder)) {
        std::smatch m;
        FoundFile file;
        if (std::regex_match(name, m, audio)) {
            file.encrypt = m[2] == "1" ? 1 : 0;
        } else if (std::regex_match(name, m, video)) {
            file.video = true;
        } else {
            continue;
        }
        auto id = parseID(m[1]);
        if (!id) continue;
        file.storyID = *id;
        file.path = folder + "/" + name;
        std::error_code ec;
        file.modified = fs::last_write_time(file.path, ec);
        // A plain file and an enciphered one of the same story: the plain one.
        auto [it, added] = found.emplace(*id, file);
        if (!added && it->second.encrypt == 1 && !file.video && file.encrypt == 0) it->second = file;
    }
    if (found.empty()) return 0;

    MWLocalStoryHandler::createLocalFolder();
    MWLocalStoryHandler::createLocalVideoFolder();
    // A story is matched by its id, whichever file holds it. Read once for the whole walk (every launch runs
    // it); when they cannot be read nothing is added, so that no stored story gets a second entry.
    std::set<int64_t> stored, downloading;
    const std::pair<std::shared_ptr<CDFolder>, std::set<int64_t>*> folders[] = {
        {MWLocalStoryHelper::getLocalFolder(), &stored},
        {MWLocalStoryHelper::getLocalVideoFolder(), &stored},
        {MWLocalStoryHelper::getDownloadFolder(), &downloading}};
    for (const auto& [held, into] : folders) {
        auto ids = storedStoryIDs(held);
        if (!ids) {
            LOG_WARN("library", "the stored stories could not be read: none is added back from its file");
            return 0;
        }
        into->insert(ids->begin(), ids->end());
    }
    std::vector<FoundFile> files;
    std::set<int64_t> finished;
    for (auto& [id, file] : found) {
        if (stored.count(id)) continue;
        if (downloading.count(id))
            finished.insert(id);
        else
            files.push_back(file);
    }
    size_t added = 0;
    // A story still downloading whose file has its finished name and whose record beside it was written
    // (noteStoredStory: as it moved into the library) lost that move: it moves now, before the download
    // engine reads its list at launch. Without the record the engine decides (its own log of finished files
    // knows the whole length; a short file is downloaded again).
    if (!finished.empty()) {
        MWLocalStoryHandler::Stories done;
        for (const auto& story : MWLocalStoryHandler::readStorysFromDownload()) {
            if (!story || !finished.count(story->storyID()) ||
                !MWLibraryRecovery::hasStoredStoryRecord(story->storyID()))
                continue;
            story->setBIsInLocal(true);
            done.push_back(story);
        }
        if (!done.empty() && MWLocalStoryHandler::moveStorysFromDownloadToLocal(done)) added += done.size();
    }
    if (files.empty()) return added;
    std::stable_sort(files.begin(), files.end(),
                     [](const FoundFile& a, const FoundFile& b) { return a.modified > b.modified; });

    MWLocalStoryHandler::Stories audioStories, videoStories;
    bool askServer = false;
    const auto logged = StoredStoryLog::shared().records();
    for (const auto& file : files) {
        auto story = storyFromRecord(file.storyID, logged);
        if (!story) {
            story = std::make_shared<MWAStory>();
            story->setStoryID(file.storyID);
            story->setEncrypt(file.encrypt);
            if (!file.video && file.encrypt == 0)
                if (auto title = MWLibraryRecovery::id3Title(file.path)) story->setName(*title);
            askServer = true;
        }
        story->setIsVideo(file.video);
        story->setBIsInLocal(true);
        (file.video ? videoStories : audioStories).push_back(story);
    }
    if (!audioStories.empty() &&
        MWLocalStoryHandler::addStorys(audioStories, MWLocalStoryHelper::getLocalFolder()))
        added += audioStories.size();
    if (!videoStories.empty() &&
        MWLocalStoryHandler::addStorys(videoStories, MWLocalStoryHelper::getLocalVideoFolder()))
        added += videoStories.size();
    // Their age plans are unknown: the launch's refresh asks the server for them and for their addresses.
    if (askServer && added) MWUserDefaults::setIsUpdateToLastest(false);
    return added;
}

// "<display name><yyyyMMddHHmmss>.mp3": the recordings' MP3 files (MWStoryRecorder::mp3FileName).
const std::regex& recordingFilePattern() {
    static const std::regex pattern(R"((.+)(\d{14})\.mp3)");
    return pattern;
}

// "<yyyyMMddHHmmss>.mp3" at the end of a recording's file name, in UTF-16 units (as CDRecord::localExist).
constexpr size_t kRecordingStampUnits = 18;

// Every name under which a record may name its file in the recordings folder, in the order they are trusted:
// its file name (a path, as some older rows hold, counts by its last component), its path's last component
// (stored relative to Documents, or absolute under an earlier home: audio_path() answers it under this one),
// and the name localExist() builds, the display name followed by the file name's stamp (what an older
// version's rename left: the file renamed, the file name kept).
std::vector<std::string> recordFileNames(CDRecord& record) {
    std::vector<std::string> names;
    auto add = [&](std::string name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    const auto fileName = record.audio_fileName();
    if (fileName) add(fs::path(*fileName).filename().string());
    if (auto path = record.audio_path()) add(fs::path(*path).filename().string());
    if (auto display = record.display_name(); display && fileName) {
        const size_t units = core::utf16Length(*fileName);
        if (units >= kRecordingStampUnits)
            add(*display +
                core::utf16Substring(*fileName, units - kRecordingStampUnits, kRecordingStampUnits));
    }
    return names;
}

// A record read back from a damaged store may carry a damaged name or path (a flipped bit in its text) while
// its file is whole. The file's name holds all three (the display name, then the moment it was saved): a
// record that names a recording in the folder (recordFileNames) gets its file name, path and display name
// from that file's name again. Answers the name of the record's file, if the folder holds it.
std::optional<std::string> repairRecord(CDRecord& record, const std::string& folder,
                                        const std::set<std::string>& files, bool& changed) {
    std::string name;
    for (const auto& candidate : recordFileNames(record)) {
        if (files.count(candidate)) {
            name = candidate;
            break;
        }
    }
    if (name.empty()) return std::nullopt;
    std::smatch m;
    if (!std::regex_match(name, m, recordingFilePattern())) return name;
    const std::string display = m[1];
    const std::string expected = folder + "/" + name;
    if (record.audio_fileName() != name) changed |= bool(record.setAudio_fileName(name));
    if (record.audio_path() != expected) {
        record.setAudio_path(expected);
        changed = true;
    }
    if (record.display_name() != display) changed |= bool(record.setDisplay_name(display));
    return name;
}

std::set<std::string> recordingFiles(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& name : core::files::list(folder))
        if (core::files::isRegularFile(folder + "/" + name)) files.insert(name);
    return files;
}

// Mends every record whose file the folder holds (repairRecord); answers every name a record names its file
// by, before and after mending, or none when the records could not be read. A file of one of these names is
// stored: it never gets a second record.
std::optional<std::set<std::string>> mendAll(const std::string& folder, const std::set<std::string>& files,
                                             bool& repaired) {
    auto all = CDRecord::findAllWithError();
    if (!all) return std::nullopt;
    std::set<std::string> known;
    for (const auto& record : all.value()) {
        for (auto& name : recordFileNames(*record))
            known.insert(std::move(name));
        if (auto name = repairRecord(*record, folder, files, repaired)) known.insert(*name);
    }
    return known;
}

// Deletes the rows that name no file (CDRecord::namesAFile); answers how many went (unsaved).
size_t removeRecordsWithoutFile() {
    auto all = ActiveRecord<CDRecord>::findAllWithError();
    if (!all) return 0;
    size_t removed = 0;
    for (const auto& record : all.value()) {
        if (record->namesAFile()) continue;
        record->deleteSelf();
        ++removed;
    }
    if (removed) LOG_WARN("library", removed << " recording rows without a file were removed");
    return removed;
}

// Mends the records (removeRecordsWithoutFile, mendAll), then gives every recording in the folder that no
// record names a record of its own. Answers how many were made (0 when the save failed).
size_t rebuildRecords() {
    const std::string folder = MWUtilityClass::fileWithPath("recorders");
    const std::set<std::string> files = recordingFiles(folder);
    const bool removed = removeRecordsWithoutFile() > 0;
    bool repaired = false;
    const auto mended = mendAll(folder, files, repaired);
    if (!mended) {
        LOG_WARN("library", "the stored recordings could not be read: none is added back from its file");
        if (removed) (void)CDRecord::saveCurrentContext();
        return 0;
    }
    const std::set<std::string>& known = *mended;
    size_t made = 0;
    for (const auto& name : files) {
        std::smatch m;
        if (known.count(name) || !std::regex_match(name, m, recordingFilePattern())) continue;
        const std::string path = folder + "/" + name;
        std::optional<double> modified;
        std::error_code ec;
        const auto written = fs::last_write_time(path, ec);
        if (!ec)
            modified =
                std::chrono::duration<double>(std::chrono::file_clock::to_sys(written).time_since_epoch())
                    .count();
        auto when = MWLibraryRecovery::recordingSavedAt(m[2], modified);
        if (!when) continue;
        auto record = CDRecord::createNewObject();
        if (!record) break;
        if (!record->setDisplay_name(m[1]) || !record->setAudio_fileName(name)) {
            record->deleteSelf();
            continue;
        }
        record->setAudio_path(path);
        record->setCreate_ts(*when);
        record->setUpdate_ts(*when);
        record->setHasConvertMp3(true);
        record->setLocalCached(1);
        if (auto seconds = MWLibraryRecovery::mp3Duration(path))
            record->setAudio_duration(std::lround(*seconds));
        ++made;
    }
    if (!made && !removed && !repaired) return 0;
    if (!CDRecord::saveCurrentContext()) return 0;
    if (repaired)
        LOG_WARN("library", "recordings whose name or path had changed were mended from their files");
    return made;
}

} // namespace

std::optional<double> MWLibraryRecovery::recordingSavedAt(const std::string& stamp,
                                                          std::optional<double> modified) {
    const auto calendar = core::parseDate(stamp, kCalendarStampPattern);
    if (!calendar) return std::nullopt;
    // The stamp's year is the calendar year, or (late December, in the next year's first week) the one after.
    core::DateComponents before = core::dateComponents(*calendar);
    before.year -= 1;
    std::optional<double> found;
    for (const core::TimePoint candidate : {*calendar, core::dateFromComponents(before)}) {
        if (core::formatDate(candidate, kRecordStampPattern) != stamp) continue;
        if (!found || (modified && std::abs(candidate - *modified) < std::abs(*found - *modified)))
            found = candidate;
    }
    return found ? found : calendar;
}

MWLibraryRecovery::Rebuilt MWLibraryRecovery::addMissing() {
    Rebuilt added;
    added.stories = rebuildStories();
    added.records = rebuildRecords();
    if (added.stories || added.records)
        LOG_WARN("library", "the store lacked what the home's files hold (a lost or cut log): added back "
                                << added.stories << " stories, " << added.records << " recordings");
    return added;
}

std::string MWLibraryRecovery::addedBackMessage(const Rebuilt& added) {
    std::string what;
    if (added.stories) what = std::to_string(added.stories) + "个故事";
    if (added.stories && added.records) what += "和";
    if (added.records) what += std::to_string(added.records) + "段录音";
    if (what.empty()) return {};
    return "本地资料库缺少部分内容，已从本地文件找回" + what;
}

MWLibraryRecovery::Rebuilt MWLibraryRecovery::rebuild() {
    Rebuilt rebuilt;
    rebuilt.stories = rebuildStories();
    rebuilt.records = rebuildRecords();
    LOG_WARN("library", "rebuilt from the home's files: " << rebuilt.stories << " stories, "
                                                          << rebuilt.records << " recordings");
    return rebuilt;
}

std::string MWLibraryRecovery::storyInfoPath(int64_t storyID) {
    return MWUtilityClass::fileWithPath(std::string(kStoryInfoFolder) + "/" + std::to_string(storyID) +
                                        ".json");
}

void MWLibraryRecovery::noteStoredStory(const MWAStory& story) {
    noteStoredStories({&story});
}

void MWLibraryRecovery::noteStoredStories(const std::vector<const MWAStory*>& stories) {
    std::vector<std::pair<int64_t, std::string>> records;
    for (const MWAStory* story : stories) {
        if (!story || story->storyID() <= 0) continue;
        core::Json entry = story->toDictionary();
        if (story->isVideo()) entry["isVideo"] = *story->isVideo();
        if (story->storyUpdateTime()) entry["storyUpdateTime"] = *story->storyUpdateTime();
        if (story->picversion()) entry["picversion"] = *story->picversion();
        if (story->updateTime()) entry["updateTime"] = *story->updateTime();
        if (story->ageBegin()) entry["ageBegin"] = *story->ageBegin();
        if (story->ageEnd()) entry["ageEnd"] = *story->ageEnd();
        entry["ageID"] = story->ageID();
        // One line: the dump escapes every control character.
        records.emplace_back(story->storyID(), entry.dump());
    }
    StoredStoryLog::shared().note(records);
}

void MWLibraryRecovery::forgetStoredStory(int64_t storyID) {
    forgetStoredStories({storyID});
}

void MWLibraryRecovery::forgetStoredStories(const std::vector<int64_t>& storyIDs) {
    // An earlier build's record goes first: the log's "-<id>" hides nothing of it, so one left behind by
    // an end of the process between the two would bring the story's record back.
    for (int64_t id : storyIDs)
        if (id > 0) core::files::remove(storyInfoPath(id));
    StoredStoryLog::shared().forget(storyIDs);
}

bool MWLibraryRecovery::hasStoredStoryRecord(int64_t storyID) {
    return StoredStoryLog::shared().holds(storyID) || core::files::exists(storyInfoPath(storyID));
}

std::string MWLibraryRecovery::storedStoriesLogPath() {
    return storedStoryLogPath();
}

std::optional<std::string> MWLibraryRecovery::id3Title(const std::string& path) {
    const std::string head = readHead(path, 64 * 1024);
    const size_t size = id3Size(head);
    if (size == 0) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const int version = p[3];
    const size_t end = std::min(size, head.size());
    const size_t frameHeader = version == 2 ? 6 : 10;
    for (size_t at = 10; at + frameHeader <= end;) {
        if (p[at] == 0) break; // padding
        const std::string id = head.substr(at, version == 2 ? 3 : 4);
        const uint32_t length = version == 2   ? bigEndian(p + at + 3, 3)
                                : version == 4 ? syncsafe(p + at + 4)
                                               : bigEndian(p + at + 4, 4);
        const size_t body = at + frameHeader;
        if (length == 0 || body + length > end) break;
        if (id == "TIT2" || id == "TT2") {
            std::string title = frameText(head.substr(body, length));
            if (title.empty()) return std::nullopt;
            return title;
        }
        at = body + length;
    }
    return std::nullopt;
}

std::optional<double> MWLibraryRecovery::mp3Duration(const std::string& path) {
    const std::string head = readHead(path, 256 * 1024);
    auto fileSize = core::files::fileSize(path);
    if (!fileSize) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    for (size_t at = id3Size(head); at + 4 <= head.size(); ++at) {
        if (p[at] != 0xff || (p[at + 1] & 0xe0) != 0xe0) continue;
        const int versionBits = (p[at + 1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int layerBits = (p[at + 1] >> 1) & 3;   // 1 layer III
        const int bitrateIndex = p[at + 2] >> 4;
        const int rateIndex = (p[at + 2] >> 2) & 3;
        if (versionBits == 1 || layerBits != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            continue;
        static constexpr std::array<int, 15> kMpeg1{0,   32,  40,  48,  56,  64,  80, 96,
                                                    112, 128, 160, 192, 224, 256, 320};
        static constexpr std::array<int, 15> kMpeg2{0,  8,  16, 24,  32,  40,  48, 56,
                                                    64, 80, 96, 112, 128, 144, 160};
        static constexpr std::array<int, 3> kRates{44100, 48000, 32000};
        const bool mpeg1 = versionBits == 3;
        const int rate = kRates[size_t(rateIndex)] / (mpeg1 ? 1 : versionBits == 2 ? 2 : 4);
        const int kbps = (mpeg1 ? kMpeg1 : kMpeg2)[size_t(bitrateIndex)];
        const int samplesPerFrame = mpeg1 ? 1152 : 576;
        const bool mono = (p[at + 3] >> 6) == 3;
        const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const size_t tag = at + 4 + sideInfo;
        if (tag + 12 <= head.size() &&
            (head.compare(tag, 4, "Xing") == 0 || head.compare(tag, 4, "Info") == 0)) {
            const uint32_t flags = bigEndian(p + tag + 4, 4);
            if (flags & 1) return double(bigEndian(p + tag + 8, 4)) * samplesPerFrame / rate;
        }
        return double(*fileSize - at) * 8.0 / (kbps * 1000.0);
    }
    return std::nullopt;
}
