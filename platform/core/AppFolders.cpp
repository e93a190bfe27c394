#include "platform/core/AppFolders.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"

namespace core {

namespace {

std::mutex& homeMutex() {
    static auto* m = new std::mutex; // never destroyed: used by threads that outlive statics
    return *m;
}
std::string& explicitHome() {
    static auto* h = new std::string; // never destroyed, like its lock
    return *h;
}
std::atomic<uint64_t> homeGeneration{1};

// The working folder when the home was first asked for: a relative home from the environment keeps naming
// the same folder when the process later changes its working folder.
const std::filesystem::path& startFolder() {
    static const auto* folder = [] {
        std::error_code ec;
        auto cwd = std::filesystem::current_path(ec);
        return new std::filesystem::path(ec ? std::filesystem::path("/") : cwd);
    }(); // never destroyed, like the home itself
    return *folder;
}

// Paths of files under the home are stored (recordings, downloads, the store), so the home is always
// absolute and normal: "h" and "./h/" given from /work are both /work/h.
std::string absoluteFolder(const std::string& path, const std::filesystem::path& base) {
    if (path.empty()) return path;
    std::filesystem::path p(path);
    if (p.is_relative()) p = base / p;
    auto normal = p.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string environmentHome() {
    if (const char* env = std::getenv("STORYAPP_HOME"); env != nullptr && *env != '\0') {
        return absoluteFolder(env, startFolder());
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return absoluteFolder(std::string(xdg) + "/storyapp", startFolder());
    }
    if (const char* user = std::getenv("HOME"); user != nullptr && *user != '\0') {
        return std::string(user) + "/.local/share/storyapp";
    }
    return (std::filesystem::temp_directory_path() / "storyapp").string();
}

// The folders already made and made private for the home of the moment (by path): asked again, such a
// folder costs one stat, that it still exists (a folder removed behind the process's back is made again
// before the caller writes into it). A change of home starts over.
class CheckedFolders {
public:
    static CheckedFolders& shared() {
        static auto* folders = new CheckedFolders; // never destroyed: used by threads that outlive statics
        return *folders;
    }
    bool contains(const std::string& path) {
        std::lock_guard lock(mutex_);
        syncLocked();
        return paths_.count(path) > 0;
    }
    void add(const std::string& path, uint64_t generation) {
        std::lock_guard lock(mutex_);
        syncLocked();
        // Checked for an earlier home (the home changed meanwhile): the new home checks it again.
        if (generation == generation_) paths_.insert(path);
    }

private:
    void syncLocked() {
        const uint64_t now = homeGeneration.load();
        if (now != generation_) {
            paths_.clear();
            generation_ = now;
        }
    }
    std::mutex mutex_;
    uint64_t generation_ = 0;
    std::set<std::string> paths_;
};

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder, created when missing, and private to the user (0700) either way: a home left readable by an
// earlier version is tightened. Checked in full once per home.
std::string ensured(const std::string& path) {
    namespace fs = std::filesystem;
    auto& checked = CheckedFolders::shared();
    if (checked.contains(path) && isFolder(path)) return path;
    const uint64_t generation = homeGeneration.load();
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (!fs::is_directory(status)) {
        fs::create_directories(path, ec);
        if (ec) {
            LOG_ERROR("folders", "cannot create " << path << ": " << ec.message());
            NotificationCenter::defaultCenter().post(AppFolders::kFolderUnusableNotification, nullptr,
                                                     Json{{"path", path}, {"reason", ec.message()}});
            return path;
        }
        status = fs::status(path, ec);
    }
    if ((status.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) {
            LOG_WARN("folders", "cannot make " << path << " private: " << ec.message());
            return path; // checked again next time
        }
    }
    checked.add(path, generation);
    return path;
}

// Once the home is in use, everything the process creates is private to its user, whoever creates it:
// SQLite's database and journal files, downloads, recordings and caches as much as our own writes.
void makeNewFilesPrivate() {
    static std::once_flag once;
    std::call_once(once, [] { ::umask(077); });
}

} // namespace

namespace {

std::string homePath() {
    std::string h;
    {
        std::lock_guard lock(homeMutex());
        h = explicitHome();
    }
    return h.empty() ? environmentHome() : h;
}

// A standard folder inside the home: the home is checked once per home (a folder inside it that has to be
// made again makes it again too), the folder itself as ensured() does.
std::string standardFolder(const char* name) {
    makeNewFilesPrivate();
    std::string h = homePath();
    if (!CheckedFolders::shared().contains(h)) ensured(h);
    return ensured(h + name);
}

} // namespace

std::string AppFolders::home() {
    makeNewFilesPrivate();
    return ensured(homePath());
}

void AppFolders::setHome(const std::string& path) {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    const auto absolute = absoluteFolder(path, ec ? startFolder() : cwd);
    {
        std::lock_guard lock(homeMutex());
        explicitHome() = absolute;
    }
    homeGeneration.fetch_add(1);
}

void AppFolders::resetHome() {
    setHome("");
}

uint64_t AppFolders::generation() {
    return homeGeneration.load();
}

std::string AppFolders::documents() {
    return standardFolder("/Documents");
}
std::string AppFolders::library() {
    return standardFolder("/Library");
}
std::string AppFolders::caches() {
    return standardFolder("/Library/Caches");
}
std::string AppFolders::preferences() {
    return standardFolder("/Library/Preferences");
}
std::string AppFolders::tmp() {
    return standardFolder("/tmp");
}

std::string AppFolders::bundle() {
    return Config::bundlePath();
}
std::string AppFolders::bundleResource(const std::string& name) {
    return bundle() + "/" + name;
}

AppHomeScope::AppHomeScope(const std::string& path) {
    {
        std::lock_guard lock(homeMutex());
        previous_ = explicitHome();
    }
    AppFolders::setHome(path);
}

AppHomeScope::~AppHomeScope() {
    AppFolders::setHome(previous_);
}

} // namespace core
