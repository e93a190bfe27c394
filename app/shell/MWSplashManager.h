#pragma once
// MWSplashManager: the splash pictures that the server schedules through the check-in answer.
//
// Files in the story folder: "splash/splash.plist" (id text -> {"start_time", "end_time", "splash_url",
// "show_times"} as delivered) and "splash/<id>_splash.png" (the picture bytes). After every successful
// check-in, checkSplashInfos() compares the new entries with the stored schedule, deletes the pictures of
// withdrawn entries, rewrites the schedule when it changed and downloads new or changed pictures (one at
// a time, 8 s time-out, two retries on time-out). getSplashImage() picks the picture to show now.
//
// Bad input: entries that are not objects or whose id is not a positive number are ignored; picture
// addresses other than http and https are never fetched; a picture shorter than announced, or one that
// does not decode, is not kept. An unreadable schedule, an entry whose picture is missing or does not
// decode: no picture, and the built-in splash shows.
//
// Thread contract: main thread. The singleton is a core::SharedSlot; destorySharedInstance() drops it.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpRequestQueue.h"
#include "platform/ui/Image.h"

class MWSplashManager : public net::HttpRequestDelegate,
                        public std::enable_shared_from_this<MWSplashManager> {
public:
    static std::shared_ptr<MWSplashManager> sharedInstance();
    static void destorySharedInstance();
    MWSplashManager();
    ~MWSplashManager() override;

    // Refreshes from the check-in holder's splash entries.
    void checkSplashInfos();
    // The same, from a given list (the check-in's "splash" array).
    void checkSplashInfos(const core::Json& entries);
    // The entries to download (new, changed window or address, or picture missing); deletes withdrawn ones.
    core::Json needDownLoadSplashs(const core::Json& entries);
    // The same comparison with the stored schedule, for any owner of a schedule: `changed` is set when
    // something is to be downloaded or was withdrawn (and left alone otherwise).
    static core::Json compareWithStoredSchedule(const core::Json& entries, bool& changed);
    void saveSplashPlistToFile();
    void downLoadSplashInfos(const core::Json& entries);
    void addDownloadSplashTask(const core::Json& entry);
    // Writes the picture of the id (atomically) when the id is a safe name and the bytes decode; false
    // when nothing was written.
    static bool downLoadFinished(const std::string& picId, const std::string& picData);

    // The picture to show now, or null; sets showTime and splashID when it answers one.
    ui::ImagePtr getSplashImage();
    // The choice alone: the first stored entry whose window holds now and whose picture reads; its
    // display time (4 for 0 or less, at most 10) and id go to the out parameters when one is found.
    static ui::ImagePtr chooseSplashImage(uint32_t& showTime, uint32_t& splashID);
    // The stored schedule (an empty one when unreadable); makes the folder and an empty file when missing.
    static core::Json readSchedule();
    uint32_t showTime() const { return showTime_; }
    uint32_t splashID() const { return splashID_; }
    bool isPlistChange() const { return isPlistChange_; }
    const std::shared_ptr<net::HttpRequestQueue>& queue() const { return queue_; }

    void requestFinished(const std::shared_ptr<net::HttpRequest>& request) override;
    void requestFailed(const std::shared_ptr<net::HttpRequest>& request) override;

    static std::string splashFolder();
    static std::string plistPath();
    static std::string picturePath(const std::string& id);
    // The id of an entry as decimal text, or "" when it is not a positive whole number.
    static std::string idText(const core::Json& entry);

private:
    std::string takePendingId(const net::HttpRequest* request);
    std::map<const net::HttpRequest*, std::string> pendingIds_;
    core::Json splashInfos_ = core::Json::array();
    bool isPlistChange_ = false;
    std::shared_ptr<net::HttpRequestQueue> queue_;
    uint32_t showTime_ = 0;
    uint32_t splashID_ = 0;
};
