#pragma once
// The app's home folder and the standard folders inside it:
//   <home>/Documents, <home>/Library, <home>/Library/Caches, <home>/Library/Preferences, <home>/tmp
// The home is, in order: the folder given with setHome() (the program's --home, or a test), $STORYAPP_HOME,
// $XDG_DATA_HOME/storyapp, ~/.local/share/storyapp. The home is always an absolute, normal path (paths under
// it are stored): a relative setHome() is taken from the working folder of the call, a relative
// $STORYAPP_HOME from the working folder when the home was first asked for. Folders are created on demand
// when asked for; a folder that cannot be created (a file or a read-only folder in its way) is logged,
// kFolderUnusableNotification is posted, and its path still returned (the later file operation fails
// instead). Each folder is checked in full (made, made private) once per home; asked
// again, it costs one stat, so that one removed behind the process's back is made again before the caller
// writes into it.
//
// Files of the home are private: the home and its standard folders are kept at mode 0700 (tightened when
// found looser), and the first use of the home sets the process umask to 077, so that every file and
// folder the process creates from then on (SQLite files, downloads, recordings, caches) is 0600 / 0700.
//
// Thread contract: every function may be called from any thread. setHome()/resetHome() bump generation(),
// which lets holders of per-home state (user defaults, keychain, caches) notice a new home and reopen.
#include <cstdint>
#include <string>

namespace core {

class AppFolders {
public:
    AppFolders() = delete;

    // Posted, on the asking thread with no lock held, each time a standard folder cannot be made. User
    // information {"path": the folder, "reason": why}.
    static constexpr const char* kFolderUnusableNotification = "AppFolderUnusableNotification";

    static std::string home();
    static void setHome(const std::string& path);
    // Back to the environment's choice.
    static void resetHome();
    // Changes each time the home is set or reset.
    static uint64_t generation();

    static std::string documents();
    static std::string library();
    static std::string caches();
    static std::string preferences();
    static std::string tmp();

    // The read-only bundle (the installed resources folder), and a path inside it.
    static std::string bundle();
    static std::string bundleResource(const std::string& name);
};

// Points the home at a folder for the life of the scope (a test) and restores the previous one after.
class AppHomeScope {
public:
    explicit AppHomeScope(const std::string& path);
    ~AppHomeScope();
    AppHomeScope(const AppHomeScope&) = delete;
    AppHomeScope& operator=(const AppHomeScope&) = delete;

private:
    std::string previous_;
};

} // namespace core
