#include "testing/content-server/VideoServant.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/core/Log.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/VideoFiles.h"

namespace content_server {

namespace fs = std::filesystem;

namespace {

// A query parameter as a whole number; 0 when absent or not a plain number.
uint64_t numberParam(const httplib::Request& req, const char* key) {
    if (!req.has_param(key)) return 0;
    const std::string text = req.get_param_value(key);
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoull(text);
}

// The validators of a video file as a web server gives them: a strong tag of the file's length and
// modification time (nanoseconds, so a file replaced within the same second gets another tag), and that
// time as "Last-Modified".
void setVideoValidators(const fs::path& file, uint64_t size, httplib::Response& res, std::string& etag,
                        std::string& lastModified) {
    std::error_code ec;
    const auto modified = fs::last_write_time(file, ec);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::file_clock::to_sys(modified).time_since_epoch())
                           .count();
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"v%llx-%llx\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(nanos));
    etag = tag;
    const std::time_t seconds = static_cast<std::time_t>(nanos / 1000000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // "Sun, 06 Nov 1994 08:49:37 GMT", whatever the locale.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char date[64];
    std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    lastModified = date;
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", lastModified);
}

void serveVideo(const fs::path& root, const fs::path& file, const httplib::Request& req,
                httplib::Response& res) {
    (void)VideoServant::shared().prepareFiles(root.string());
    std::error_code ec;
    const uint64_t size = fs::file_size(file, ec);
    if (ec) {
        res.status = 404;
        return;
    }
    std::string etag, lastModified;
    setVideoValidators(file, size, res, etag, lastModified);
    if (req.has_header("If-Range")) {
        // A range only of the version the client names; any other version is sent whole (200), so that a
        // client never continues old bytes with new ones.
        const std::string asked = req.get_header_value("If-Range");
        if (asked != etag && asked != lastModified) const_cast<httplib::Request&>(req).headers.erase("Range");
    }
    if (req.method == "GET") VideoServant::shared().countRequest();
    uint64_t rate = numberParam(req, "bps");
    if (rate == 0) rate = VideoServant::shared().throttle();
    const uint64_t cut = req.has_param("cut") ? numberParam(req, "cut") : size;
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    // The server's range rules call this with offsets into the whole file.
    res.set_content_provider(
        static_cast<size_t>(size), "video/mp4",
        [in, rate, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            const size_t piece = rate > 0 ? static_cast<size_t>(std::max<uint64_t>(rate / 10, 1)) : 16384;
            std::vector<char> buf(std::min<size_t>(piece, 65536));
            while (length > 0) {
                if (offset >= cut) return false; // drops the connection mid-file
                size_t n = std::min({length, buf.size(), static_cast<size_t>(cut - offset)});
                in->clear();
                in->seekg(static_cast<std::streamoff>(offset));
                in->read(buf.data(), static_cast<std::streamsize>(n));
                const auto got = in->gcount();
                if (got <= 0 || !sink.write(buf.data(), static_cast<size_t>(got))) return false;
                offset += static_cast<size_t>(got);
                length -= static_cast<size_t>(got);
                if (rate > 0 && length > 0) {
                    // The server side of a slow network; a client that hangs up ends the reply at the
                    // next write.
                    std::this_thread::sleep_for(std::chrono::microseconds(got * 1000000 / rate));
                }
            }
            return true;
        });
}

// Whether a file starts as an MP4 does (its "ftyp" box).
bool isVideo(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    return in.gcount() == sizeof head && std::string(head + 4, 4) == "ftyp";
}

} // namespace

VideoServant& VideoServant::shared() {
    static auto* servant = new VideoServant();
    return *servant;
}

std::string VideoServant::path(const std::string& name) {
    return std::string(kPathPrefix) + name + ".mp4";
}

void VideoServant::install(ContentServer& server) {
    const fs::path root = server.dataDir();
    for (const auto& name : VideoFiles::names()) {
        const fs::path file = root / VideoFiles::relativePath(name);
        auto handler = [root, file](const httplib::Request& req, httplib::Response& res) {
            serveVideo(root, file, req, res);
        };
        server.handle("GET", path(name), handler);
        server.handle("HEAD", path(name), handler);
    }
    // The catalogue's course and video-story addresses ("video/course_<id>.mp4"), where the files on disk are
    // stand-ins for the clock-paced player of the tests, answer one of the good clips (never the broken or
    // the truncated file), so that the app decodes a real video of the length the catalogue announces. A
    // course video that is a video (spoken sample data: StoryVideos) is served as it is, as the data
    // folder's other files.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "video", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("course_", 0) != 0 || entry.path().extension() != ".mp4") continue;
        if (isVideo(entry.path())) continue;
        const std::string digits = file.substr(7, file.size() - 7 - 4);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto id = static_cast<uint32_t>(std::stoul(digits)); // at most nine digits
        const fs::path clip = root / VideoFiles::relativePath(VideoFiles::courseClip(id).name);
        auto handler = [root, clip](const httplib::Request& req, httplib::Response& res) {
            serveVideo(root, clip, req, res);
        };
        server.handle("GET", "/video/" + file, handler);
        server.handle("HEAD", "/video/" + file, handler);
    }
}

void VideoServant::setThrottle(uint64_t bytesPerSecond) {
    std::lock_guard lock(mutex_);
    throttle_ = bytesPerSecond;
}

uint64_t VideoServant::throttle() const {
    std::lock_guard lock(mutex_);
    return throttle_;
}

uint64_t VideoServant::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void VideoServant::countRequest() {
    std::lock_guard lock(mutex_);
    ++requests_;
}

core::Status VideoServant::prepareFiles(const std::string& dataDir) {
    std::lock_guard lock(filesMutex_);
    if (prepared_.count(dataDir)) return core::Status::success();
    auto status = VideoFiles::ensure(dataDir);
    if (!status) {
        LOG_WARN("content-server", "sample videos: " << status.error().message);
        return status;
    }
    prepared_.insert(dataDir);
    return status;
}

void VideoServant::reset() {
    std::lock_guard lock(mutex_);
    throttle_ = 0;
    requests_ = 0;
}

} // namespace content_server
