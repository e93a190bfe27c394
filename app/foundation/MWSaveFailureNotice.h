#pragma once
// MWSaveFailureNotice: tells the user with a short toast that something the app keeps could not be saved:
// the store's disk-full text (GWStore::kDiskFullMessage) when the disk had no room, else "保存失败". It hears
// the preferences' failed saves (core::UserDefaults::kSaveFailedNotification, posted on whichever thread
// saved) once started, and tells those in their own words when the disk had no room
// (kPreferencesDiskFullText: the settings were not saved; the store's text speaks of downloads); the
// library's failed saves come through show(). A preferences save whose path cannot hold the file (a folder
// in its way, a read-only folder) is MWStorageProblemNotice's, which start() starts too.
//
//     MWSaveFailureNotice::start();          // the composition root, at launch
//     MWSaveFailureNotice::show(diskFull);   // a failed save found on the main thread
//
// One toast at a time: while one of these texts is up (the store's own disk-full toast included), later
// failures add none (a disk that stays full fails every save that follows).
//
// Thread contract: start() and show() on the main thread; the observer hands each failure to the main run
// loop.
#include "app/foundation/GWStore.h"

class MWSaveFailureNotice {
public:
    static constexpr const char* kDiskFullText = GWStore::kDiskFullMessage;
    static constexpr const char* kSaveFailedText = "保存失败";
    static constexpr const char* kPreferencesDiskFullText = "存储空间不足，设置未能保存";
    static constexpr double kToastSeconds = 1.5;

    // Observes the preferences' failed saves from now on (a second call replaces the first observer).
    static void start();
    static void show(bool diskFull);
    // A failed preferences save.
    static void showPreferencesFailure(bool diskFull);

private:
    static void showToast(const char* text);
};
