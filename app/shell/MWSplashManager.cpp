/*
 * Keeps the splash schedule on disk in step with the list a check-in delivers, and picks the
 * stored picture whose time window holds now. A refresh filters the list, compares it with the
 * stored schedule, saves it if something differed and then queues the downloads, in that order.
 * Answers return through the delegate methods, which turn the request's address back into an id
 * and write the picture under it. The choice reads only the disk, so it needs no refresh
 * beforehand. The id text ties the steps together as schedule key, part of the file name and
 * number reported with the choice.
 */
#include "app/shell/MWSplashManager.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/MWUtilityClass.h"
#include "app/shell/MWCheckinManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/PropertyList.h"
#include "platform/core/SharedSlot.h"
#include "platform/ui/Screen.h"

namespace {
constexpr const char* kSplashTag = "splash";

core::SharedSlot<MWSplashManager>& splashManagerSlot() {
    // The slot is never deleted, so no static destructor ends it at exit while late callers may
    // still ask for it.
    static auto* slot = new core::SharedSlot<MWSplashManager>();
    return *slot;
}

// Numbers as the check-in delivered them (number or numeric text) as decimal text for comparison.
std::string decimalText(const core::Json& v) {
    // Integers are printed directly, because a large one would lose digits on the way through a
    // double.
    if (v.is_number_integer()) {
        return std::to_string(v.get<int64_t>());
    }
    if (v.is_number()) {
        double d = v.get<double>();
        // A whole double is printed without a fraction, so 1700000000.0 equals the integer
        // 1700000000. Below 9e15 a double holds each whole number exactly, and the cast fits
        // int64_t.
        if (d == std::floor(d) && std::fabs(d) < 9e15) {
            return std::to_string(static_cast<int64_t>(d));
        }
        return std::to_string(d);
    }
    if (v.is_string()) {
        return v.get<std::string>();
    }
    // Null, absent and other types all become "", so two entries that both lack a value compare as
    // equal there.
    return {};
}

// Gives NAN for whatever cannot be read as a number. Comparisons with NAN are false, so a bad time
// fails the window test in chooseSplashImage().
double asDouble(const core::Json& v) {
    if (v.is_number()) {
        return v.get<double>();
    }
    if (v.is_string()) {
        try {
            return std::stod(v.get<std::string>());
        } catch (...) {
        }
    }
    return NAN;
}

// A splash id as stored: a positive whole number in decimal text (it also names the picture file).
bool isIdText(const std::string& text) {
    // At most 18 digits always fit in 64 bits, so std::stoull on an accepted id cannot throw. The
    // last test refuses "0" and "000".
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos &&
           text.find_first_not_of('0') != std::string::npos;
}

std::string stringIn(const core::Json& entry, const char* key) {
    return entry.is_object() && entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>()
                                                                              : std::string();
}
} // namespace

std::shared_ptr<MWSplashManager> MWSplashManager::sharedInstance() {
    return splashManagerSlot().get();
}

void MWSplashManager::destorySharedInstance() {
    splashManagerSlot().reset();
}

MWSplashManager::MWSplashManager() : queue_(net::HttpRequestQueue::create()) {
    queue_->setMaxConcurrentOperationCount(1);
    queue_->setShouldCancelAllRequestsOnFailure(false);
    queue_->setSuspended(false);
}

MWSplashManager::~MWSplashManager() {
    queue_->cancelAllOperations();
}

std::string MWSplashManager::splashFolder() {
    return MWUtilityClass::fileWithPath("splash");
}
std::string MWSplashManager::plistPath() {
    return MWUtilityClass::fileWithPath("splash/splash.plist");
}
// Puts the id into the path unchecked: callers must first pass it through isIdText() or
// core::files::isSafeName().
std::string MWSplashManager::picturePath(const std::string& id) {
    return MWUtilityClass::fileWithPath("splash/" + id + "_splash.png");
}

std::string MWSplashManager::idText(const core::Json& entry) {
    if (!entry.is_object() || !entry.contains("id")) {
        return {};
    }
    // 7, 7.0 and "7" all give "7"; -7 and 7.5 fail on the sign and the point.
    auto text = decimalText(entry["id"]);
    return isIdText(text) ? text : std::string();
}

core::Json MWSplashManager::readSchedule() {
    core::files::createFolders(splashFolder());
    if (!core::files::exists(plistPath())) {
        (void)core::PropertyList::write(plistPath(), core::Json::object());
    }
    auto stored = core::PropertyList::read(plistPath());
    // A failed read or write ends as an empty schedule, against which each delivered entry counts
    // as new.
    return stored && stored->is_object() ? *stored : core::Json::object();
}

void MWSplashManager::checkSplashInfos() {
    auto holder = MWCheckinManager::shareInstance();
    checkSplashInfos(holder ? holder->splashs : core::Json::array());
}

void MWSplashManager::checkSplashInfos(const core::Json& entries) {
    // The comparison below only ever raises this flag, so it must be lowered before each refresh.
    isPlistChange_ = false;
    splashInfos_ = core::Json::array();
    if (entries.is_array()) {
        for (const auto& e : entries) {
            if (!idText(e).empty()) {
                splashInfos_.push_back(e);
            }
        }
    }
    // This must run before the save: it compares with the old file, and its result decides whether
    // the save writes.
    auto toDownload = needDownLoadSplashs(splashInfos_);
    saveSplashPlistToFile();
    // With nothing to fetch the call is left out, as it would cancel downloads still running from
    // an earlier refresh.
    if (!toDownload.empty()) {
        downLoadSplashInfos(toDownload);
    }
}

core::Json MWSplashManager::needDownLoadSplashs(const core::Json& entries) {
    bool changed = false;
    auto out = compareWithStoredSchedule(entries, changed);
    if (changed) {
        isPlistChange_ = true;
    }
    return out;
}

core::Json MWSplashManager::compareWithStoredSchedule(const core::Json& entries, bool& changed) {
    auto stored = readSchedule();
    core::Json out = core::Json::array();
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        auto id = idText(entry);
        if (id.empty()) {
            continue;
        }
        // Unchanged entries are noted too, because the loop over the stored keys treats an id not
        // in this list as withdrawn.
        ids.push_back(id);
        bool need = !stored.contains(id) || !core::files::exists(picturePath(id));
        if (!need) {
            const auto& old = stored[id];
            // Times are compared as text, so a stored 1700000000 and a delivered "1700000000" do
            // not cause a new download.
            need = stringIn(old, "splash_url") != stringIn(entry, "splash_url") ||
                   decimalText(old.value("start_time", core::Json())) !=
                       decimalText(entry.value("start_time", core::Json())) ||
                   decimalText(old.value("end_time", core::Json())) !=
                       decimalText(entry.value("end_time", core::Json()));
        }
        if (need) {
            changed = true;
            out.push_back(entry);
        }
    }
    for (const auto& item : stored.items()) {
        if (std::find(ids.begin(), ids.end(), item.key()) == ids.end()) {
            changed = true;
            // These keys come from the file and have not passed idText(), so the name is checked
            // before it becomes a path to delete. A refused key still counts as a change, and the
            // rewrite then drops it.
            if (core::files::isSafeName(item.key())) {
                core::files::remove(picturePath(item.key()));
            }
        }
    }
    return out;
}

void MWSplashManager::saveSplashPlistToFile() {
    readSchedule(); // folder and empty file when missing
    if (!isPlistChange_) {
        return;
    }
    // Built from nothing rather than from the stored schedule, so withdrawn entries vanish. If an
    // id is listed twice, the later entry wins.
    core::Json schedule = core::Json::object();
    for (const auto& entry : splashInfos_) {
        core::Json value = core::Json::object();
        for (const char* key : {"start_time", "end_time", "splash_url", "show_times"}) {
            // Nulls are left out because a property list has no null value.
            if (entry.contains(key) && !entry[key].is_null()) {
                value[key] = entry[key];
            }
        }
        schedule[idText(entry)] = value;
    }
    if (auto status = core::PropertyList::write(plistPath(), schedule); !status) {
        LOG_WARN(kSplashTag, "cannot write the splash schedule: " << status.error().message);
    }
}

void MWSplashManager::downLoadSplashInfos(const core::Json& entries) {
    queue_->cancelAllOperations();
    // Forgets the cancelled requests, whose addresses later requests may reuse.
    pendingIds_.clear();
    for (const auto& entry : entries) {
        addDownloadSplashTask(entry);
    }
}

void MWSplashManager::addDownloadSplashTask(const core::Json& entry) {
    auto url = stringIn(entry, "splash_url");
    if (!MWIsWebAddress(url)) {
        LOG_WARN(kSplashTag, "splash " << idText(entry) << " has no http(s) picture address; not fetched");
        return;
    }
    auto request = net::HttpRequest::create(url);
    request->setTimeOutSeconds(8);
    request->setNumberOfTimesToRetryOnTimeout(2);
    // A weak reference avoids a cycle from manager to queue to request and back. It works only
    // while a shared_ptr owns the manager, as with sharedInstance().
    request->setDelegate(weak_from_this());
    // The id is recorded before the request is queued, so it is there however soon the answer
    // comes.
    pendingIds_[request.get()] = idText(entry);
    queue_->addOperation(request);
}

std::string MWSplashManager::takePendingId(const net::HttpRequest* request) {
    auto it = pendingIds_.find(request);
    if (it == pendingIds_.end()) {
        return {};
    }
    auto id = it->second;
    // An id is handed out once; the key is a bare address and must not outlive its request.
    pendingIds_.erase(it);
    return id;
}

void MWSplashManager::requestFinished(const std::shared_ptr<net::HttpRequest>& request) {
    // Taken before the checks, so a refused answer also leaves the map.
    auto id = takePendingId(request.get());
    auto data = request->responseData();
    auto status = request->responseStatusCode();
    // With 8000 bytes announced, a body of 5000 was cut short and is refused; a longer body
    // passes.
    if (status < 200 || status > 299 || data.size() < request->contentLength()) {
        LOG_WARN(kSplashTag,
                 "splash picture not kept (status " << status << ", " << data.size() << " bytes)");
        return;
    }
    downLoadFinished(id, data);
}

void MWSplashManager::requestFailed(const std::shared_ptr<net::HttpRequest>& request) {
    takePendingId(request.get());
    LOG_INFO(kSplashTag,
             "splash picture download failed: " << (request->error() ? request->error()->message : ""));
}

bool MWSplashManager::downLoadFinished(const std::string& picId, const std::string& picData) {
    if (!core::files::isSafeName(picId)) {
        return false;
    }
    std::vector<uint8_t> bytes(picData.begin(), picData.end());
    // Decoding serves only as a test, and the bytes are stored as received. An error page sent
    // with status 200 therefore does not replace a picture already there.
    if (!ui::Image::fromData(bytes, ui::Screen::main().scale())) {
        LOG_WARN(kSplashTag, "splash picture " << picId << " does not decode; not kept");
        return false;
    }
    core::files::createFolders(splashFolder());
    if (auto s = core::files::writeAtomically(picturePath(picId), picData); !s) {
        LOG_WARN(kSplashTag, "cannot write splash picture " << picId << ": " << s.error().message);
        return false;
    }
    return true;
}

ui::ImagePtr MWSplashManager::getSplashImage() {
    return chooseSplashImage(showTime_, splashID_);
}

ui::ImagePtr MWSplashManager::chooseSplashImage(uint32_t& showTime, uint32_t& splashID) {
    double now = core::Clock::current();
    // Read directly and not through readSchedule(), so that choosing creates no folder or file.
    auto stored = core::PropertyList::read(plistPath());
    if (!stored || !stored->is_object()) {
        return nullptr;
    }
    for (const auto& item : stored->items()) {
        const auto& entry = item.value();
        // A key that is not an id (a schedule edited or damaged on disk) is passed over, like a missing
        // picture: it names no picture of ours, and the id is read from it below.
        if (!entry.is_object() || !isIdText(item.key())) {
            continue;
        }
        double start = asDouble(entry.value("start_time", core::Json()));
        double end = asDouble(entry.value("end_time", core::Json()));
        // Written as a negated range so that NAN is skipped too: an entry lacking either time is
        // not shown.
        if (!(start <= now && now <= end)) {
            continue;
        }
        auto path = picturePath(item.key());
        if (!core::files::isRegularFile(path)) {
            continue;
        }
        // The pictures are made for the screen's pixels ("@2x" art without the suffix in its name): read at
        // the screen's scale, a 640x960 picture is the 320x480 screen, not four screens cropped to one.
        ui::ImagePtr image;
        if (auto bytes = core::files::readAll(path)) {
            auto decoded = ui::Image::fromData(std::vector<uint8_t>(bytes->begin(), bytes->end()),
                                               ui::Screen::main().scale());
            if (decoded) {
                image = decoded.value();
            }
        }
        if (!image) {
            LOG_WARN(kSplashTag, "splash picture " << item.key() << " unreadable; skipped");
            continue;
        }
        double shown = asDouble(entry.value("show_times", core::Json()));
        // NAN is tested first because casting it to an integer is undefined. Then -1 gives 4, 7.8
        // gives 7, 10.9 gives 10 and 12 gives 10.
        uint32_t seconds = (std::isnan(shown) || shown <= 0) ? 4
                           : shown >= 11                     ? 10
                                                             : static_cast<uint32_t>(shown);
        // Set only once a picture is in hand, so a search without a result leaves the caller's
        // values alone.
        showTime = seconds;
        splashID = static_cast<uint32_t>(std::stoull(item.key()));
        return image;
    }
    return nullptr;
}
