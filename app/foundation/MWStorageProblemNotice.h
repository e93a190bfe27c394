#pragma once
// MWStorageProblemNotice: tells the user, with one alert a launch, that the app cannot keep its data because
// a path of its home cannot hold it: a folder the app needs is a file (or the other way round: a store or
// the preferences file is a folder), or the folder may not be written (a read-only home). Such a path
// fails every save in silence until the user clears it, so the alert says how: move away what is in the
// way, or delete and reinstall the app.
//
//     MWStorageProblemNotice::start();                      // at launch (MWSaveFailureNotice::start())
//     MWStorageProblemNotice::report(path, "why");           // a save found its path blocked
//
// start() checks the home at once (checkHome()) and hears the folders that cannot be made
// (core::AppFolders::kFolderUnusableNotification) from then on; the preferences' blocked saves come through
// MWSaveFailureNotice, a store that cannot open through GWStore (reportIfBlocked(), in place of its own
// notice that the library cannot open). The alert waits until the application is active (its first screen
// up); after it was shown, later problems of the same launch are only logged.
//
// Thread contract: start() on the main thread; report(), reportIfBlocked() and checkHome() on any thread.
#include <string>
#include <vector>

class MWStorageProblemNotice {
public:
    static constexpr const char* kTitle = "无法保存数据";
    static constexpr const char* kMessage =
        "存储位置被占用或不可写入，设置、下载的故事和录音都无法保存。请移走占用该位置的同名文件或文件夹，"
        "或删除后重新安装本应用。";
    static constexpr const char* kButton = "知道了";

    struct Problem {
        std::string path;
        std::string reason;
    };

    // Checks the home now and tells the user of the first problem found; observes from then on.
    static void start();
    // What in the home cannot hold the app's data: each standard folder and the app's own folders must be
    // writable folders; the preferences file and the stores' files (Documents/*_DB.sqlite), where present,
    // must be files. Empty for a sound home.
    static std::vector<Problem> checkHome();
    // Logs the problem and tells the user (once a launch, once the application is active).
    static void report(const std::string& path, const std::string& reason);
    // Once started: reports the file at `path` when it, or its folder, cannot hold it (checkHome()'s
    // rules), and answers whether it did (then the caller tells nothing of its own).
    static bool reportIfBlocked(const std::string& path);
    // The alert's text for a blocked path: kMessage, then the path on a line of its own.
    static std::string messageFor(const std::string& path);
};
