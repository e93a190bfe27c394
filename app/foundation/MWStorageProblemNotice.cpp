#include "app/foundation/MWStorageProblemNotice.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

namespace {

namespace fs = std::filesystem;

// One launch's state: dropped with the other shared instances (a test's fresh process).
struct StorageNoticeState {
    std::atomic<bool> started{false}; // start() ran: the notice speaks for blocked paths
    bool told = false;                // main thread
    std::string pendingPath;          // main thread; a problem found before the first screen
    core::ObserverToken folders;
    core::ObserverToken active;
};

core::SharedSlot<StorageNoticeState>& storageNoticeSlot() {
    static auto* slot = new core::SharedSlot<StorageNoticeState>(); // never destroyed, like every static slot
    return *slot;
}

void showStorageAlert(StorageNoticeState& state, std::string path) {
    state.told = true;
    state.pendingPath.clear();
    auto alert = std::make_shared<ui::AlertView>(
        MWStorageProblemNotice::kTitle, MWStorageProblemNotice::messageFor(path),
        std::weak_ptr<ui::AlertViewDelegate>{}, MWStorageProblemNotice::kButton);
    alert->show();
}

// On the main thread: shows the alert now when the application is active, else when it becomes so.
void deliverStorageNotice(const std::string& path) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto state = storageNoticeSlot().get();
    if (state->told) return;
    if (ui::Application::shared().applicationState() == ui::ApplicationState::Active) {
        showStorageAlert(*state, path);
    } else if (state->pendingPath.empty()) {
        state->pendingPath = path;
    }
}

// Why `path` cannot be a folder the app writes into, or empty when it can.
std::string storageFolderProblem(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) return fs::exists(fs::symlink_status(path, ec)) ? "a broken link" : "missing";
    if (!fs::is_directory(status)) return "not a folder";
    if (::access(path.c_str(), W_OK | X_OK) != 0) return "not writable";
    return {};
}

// Why `path`, when present, cannot be a file the app rewrites, or empty when it can (or is absent).
std::string storageFileProblem(const std::string& path) {
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (!fs::exists(status)) return {};
    if (!fs::is_regular_file(status)) return "not a file";
    return {};
}

} // namespace

void MWStorageProblemNotice::start() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto state = storageNoticeSlot().get();
    state->started = true;
    auto& center = core::NotificationCenter::defaultCenter();
    state->folders =
        center.addObserver(core::AppFolders::kFolderUnusableNotification, [](const core::Notification& n) {
            if (!n.userInfo.is_object()) return;
            report(n.userInfo.value("path", std::string()), n.userInfo.value("reason", std::string()));
        });
    state->active =
        center.addObserver(ui::kApplicationDidBecomeActiveNotification, [](const core::Notification&) {
            // After every observer of the activation (the stores show their notices then).
            core::RunLoop::main()->post([] {
                auto current = storageNoticeSlot().get();
                if (!current->told && !current->pendingPath.empty())
                    showStorageAlert(*current, current->pendingPath);
            });
        });
    for (const auto& problem : checkHome())
        report(problem.path, problem.reason);
}

std::vector<MWStorageProblemNotice::Problem> MWStorageProblemNotice::checkHome() {
    std::vector<Problem> problems;
    // The folders as the app asks for them (which makes missing ones): what is still wrong afterwards is
    // in the way.
    for (const std::string& folder :
         {core::AppFolders::home(), core::AppFolders::documents(), core::AppFolders::library(),
          core::AppFolders::caches(), core::AppFolders::preferences(), core::AppFolders::tmp()}) {
        if (auto why = storageFolderProblem(folder); !why.empty()) problems.push_back({folder, why});
    }
    // The app's own folders, where they exist already (each is made when first needed).
    for (const std::string& folder :
         {MWUtilityClass::getDaduZudodFolderPath(), MWUtilityClass::getStoryCacheFolderPath()}) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(folder, ec))) continue;
        if (auto why = storageFolderProblem(folder); !why.empty()) problems.push_back({folder, why});
    }
    std::vector<std::string> files = {core::UserDefaults::standardPath()};
    std::error_code ec;
    for (fs::directory_iterator it(core::AppFolders::documents(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 10 && name.ends_with("_DB.sqlite")) files.push_back(it->path().string());
    }
    for (const auto& file : files)
        if (auto why = storageFileProblem(file); !why.empty()) problems.push_back({file, why});
    return problems;
}

void MWStorageProblemNotice::report(const std::string& path, const std::string& reason) {
    // Once a path and reason a process: a blocked folder fails every time it is asked for.
    static auto* loggedMutex = new std::mutex;       // never destroyed: any thread, until exit
    static auto* logged = new std::set<std::string>; // like its lock
    bool first = false;
    {
        std::lock_guard lock(*loggedMutex);
        first = logged->insert(path + "\n" + reason).second;
    }
    if (first) LOG_ERROR("storage", "the app cannot keep its data at " << path << ": " << reason);
    core::RunLoop::main()->post([path] { deliverStorageNotice(path); });
}

bool MWStorageProblemNotice::reportIfBlocked(const std::string& path) {
    if (auto state = storageNoticeSlot().peek(); !state || !state->started) return false;
    std::string why = storageFileProblem(path);
    std::string where = path;
    if (why.empty()) {
        where = fs::path(path).parent_path().string();
        why = storageFolderProblem(where);
    }
    if (why.empty()) return false;
    report(where, why);
    return true;
}

std::string MWStorageProblemNotice::messageFor(const std::string& path) {
    return std::string(kMessage) + "\n" + path;
}
