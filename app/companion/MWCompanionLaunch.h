#pragma once
// The companion character's part of the app's launch and activation, called by the start-up engine:
// at launch (on the main loop's next turn, after the first screen) the built-in suits are installed (a job
// on the serial work queue) and the download manager's scene lists are read; on every activation the
// scene catalogue is pulled when due. The launch also removes what a run that ended during a package
// download or an unpacking left: partial "….zip.download" files and the staging folder.
//
// Thread contract: main thread.
class MWCompanionLaunch {
public:
    MWCompanionLaunch() = delete;
    static void didFinishLaunching();
    static void didBecomeActive();
    // Drops the puller and the download manager and lets the built-in install run again (tests).
    static void reset();
};
