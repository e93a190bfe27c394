#include "testing/content-server/ContentServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "platform/core/Digest.h"
#include "platform/core/Log.h"
#include "testing/content-server/SampleData.h"

namespace content_server {

namespace fs = std::filesystem;

namespace {

std::string mimeType(const fs::path& p) {
    static const std::map<std::string, std::string> types = {
        {".mp3", "audio/mpeg"}, {".png", "image/png"},  {".jpg", "image/jpeg"}, {".json", "application/json"},
        {".lrc", "text/plain"}, {".txt", "text/plain"}, {".mp4", "video/mp4"},  {".zip", "application/zip"},
    };
    auto it = types.find(p.extension().string());
    return it == types.end() ? "application/octet-stream" : it->second;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" (the locale plays no part).
std::string httpDate(std::time_t when) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// The validators of what a file reply serves, as a web server gives them: a strong tag of the file's length
// and modification time, and that time. Bytes served in place of the file's (FileFault::body, the file
// changed on the server) get a tag of their own digest and a later time.
struct Validators {
    std::string etag;
    std::string lastModified;
};
Validators validatorsOf(const fs::path& path, uint64_t size, const std::string* body) {
    std::error_code ec;
    const auto modified = fs::last_write_time(path, ec);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::file_clock::to_sys(modified).time_since_epoch());
    auto seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000000000);
    if (body) {
        return {"\"" + core::digest::md5Hex(*body).substr(0, 20) + "\"", httpDate(seconds + 3600)};
    }
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(sinceEpoch.count()));
    return {tag, httpDate(seconds)};
}

// Sends the validators, and answers "If-Range" by the HTTP rules: a range is served only of the version the
// validator names; any other gets the whole file (the route's range rules then see no "Range").
void applyValidators(const httplib::Request& req, httplib::Response& res, const Validators& validators) {
    res.set_header("ETag", validators.etag);
    res.set_header("Last-Modified", validators.lastModified);
    if (req.has_header("If-Range")) {
        const std::string asked = req.get_header_value("If-Range");
        if (asked != validators.etag && asked != validators.lastModified) {
            const_cast<httplib::Request&>(req).headers.erase("Range");
        }
    }
}

} // namespace

ContentServer::ContentServer() {
    auto route = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    auto& http = server_.http();
    // The protocol dispatch decodes bodies in the order the app's headers give (decipher, then inflate),
    // with its own cap; an inflated body would no longer decipher.
    server_.setInflateRequestBodies(false);
    http.Get(".*", route);
    http.Post(".*", route);
    http.Put(".*", route);
    http.Delete(".*", route);
}

ContentServer::~ContentServer() {
    stop();
}

core::Status ContentServer::start(const std::string& dataDir, uint16_t port) {
    SampleData::Options options = sampleOptions_;
    // Servers of one test run draw the same pictures: they share a cover cache when the run names a
    // folder for it (CTest does, in the build tree).
    if (const char* cache = std::getenv(kSampleCacheVariable);
        options.coverCache.empty() && cache && *cache) {
        options.coverCache = (fs::path(cache) / "covers").string();
    }
    if (auto status = SampleData::generateIfEmpty(dataDir, options); !status) {
        return status;
    }
    std::error_code ec;
    dataDir_ = fs::canonical(dataDir, ec);
    if (ec) {
        return core::Error{"content_server", 2, "cannot open data folder " + dataDir};
    }
    protocol_ = std::make_unique<ProtocolDispatch>(*this, dataDir_);
    return server_.start(port);
}

void ContentServer::stop() {
    releaseStalls();
    server_.stop();
}

void ContentServer::setFileFault(const std::string& requestPath, FileFault fault) {
    std::lock_guard<std::mutex> lock(faultMutex_);
    faults_[requestPath] = fault;
}

void ContentServer::clearFileFaults() {
    {
        std::lock_guard<std::mutex> lock(faultMutex_);
        faults_.clear();
        requested_.clear();
        requestOrder_.clear();
    }
    releaseStalls();
}

void ContentServer::releaseStalls() {
    {
        std::lock_guard<std::mutex> lock(faultMutex_);
        ++stallGeneration_;
    }
    stallCv_.notify_all();
}

std::vector<std::string> ContentServer::filesRequested(const std::string& requestPath) const {
    std::lock_guard<std::mutex> lock(faultMutex_);
    auto it = requested_.find(requestPath);
    return it == requested_.end() ? std::vector<std::string>{} : it->second.ranges;
}

FileFault ContentServer::takeFault(const httplib::Request& req) {
    std::lock_guard<std::mutex> lock(faultMutex_);
    if (req.method == "GET") {
        // Bounded, for a server that runs for hours (scripts/run): tests look at a few requests of a few
        // paths. The path asked for least recently makes room for a new one.
        auto it = requested_.find(req.path);
        if (it == requested_.end()) {
            if (requested_.size() >= kMaxPathsLogged) {
                requested_.erase(requestOrder_.front());
                requestOrder_.pop_front();
            }
            it =
                requested_.emplace(req.path, PathLog{{}, requestOrder_.insert(requestOrder_.end(), req.path)})
                    .first;
        } else {
            requestOrder_.splice(requestOrder_.end(), requestOrder_, it->second.place);
        }
        auto& log = it->second.ranges;
        if (log.size() >= kMaxRequestsLogged) log.erase(log.begin());
        log.push_back(req.get_header_value("Range"));
    }
    auto it = faults_.find(req.path);
    if (it == faults_.end()) {
        return FileFault{};
    }
    FileFault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) {
        faults_.erase(it);
    }
    return fault;
}

void ContentServer::handle(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[{method, path}] = std::move(handler);
}

void ContentServer::unhandle(const std::string& method, const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase({method, path});
}

void ContentServer::dispatch(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = handlers_.find({req.method, req.path});
        if (it != handlers_.end()) {
            handler = it->second;
        }
    }
    if (handler) {
        handler(req, res);
        return;
    }
    if (req.method == "GET" || req.method == "HEAD") {
        serveFile(req, res);
        return;
    }
    res.status = 404;
}

std::optional<fs::path> ContentServer::resolveDataPath(const fs::path& root, const std::string& requestPath) {
    fs::path relative;
    size_t start = 0;
    while (start <= requestPath.size()) {
        size_t slash = requestPath.find('/', start);
        std::string segment =
            requestPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? requestPath.size() + 1 : slash + 1;
        if (segment.empty()) {
            continue;
        }
        if (segment == "." || segment == ".." || segment.find('\\') != std::string::npos) {
            return std::nullopt;
        }
        for (unsigned char c : segment) {
            if (c < 0x20 || c == 0x7f) {
                return std::nullopt;
            }
        }
        relative /= segment;
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    // Links inside the folder may not lead out of it.
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(root / relative, ec);
    if (ec) {
        return std::nullopt;
    }
    auto r = resolved.begin();
    for (auto it = root.begin(); it != root.end(); ++it, ++r) {
        if (r == resolved.end() || *r != *it) {
            return std::nullopt;
        }
    }
    return resolved;
}

void ContentServer::serveFile(const httplib::Request& req, httplib::Response& res) {
    auto path = resolveDataPath(dataDir_, req.path);
    if (!path) {
        LOG_WARN("content-server", "refused path " << req.path);
        res.status = 403;
        return;
    }
    std::error_code ec;
    if (!fs::is_regular_file(*path, ec)) {
        res.status = 404;
        return;
    }
    auto size = fs::file_size(*path, ec);
    if (ec) {
        res.status = 404;
        return;
    }
    if (FileFault fault = takeFault(req);
        fault.mode != FileFault::Mode::None || fault.withoutLength || fault.body || fault.withoutValidators) {
        serveWithFault(req, res, *path, fault.body ? fault.body->size() : size, fault);
        return;
    }
    applyValidators(req, res, validatorsOf(*path, size, nullptr));
    auto file = std::make_shared<std::ifstream>(*path, std::ios::binary);
    res.set_content_provider(static_cast<size_t>(size), mimeType(*path),
                             [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                 char buf[16384];
                                 file->clear();
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 while (length > 0) {
                                     auto n = static_cast<std::streamsize>(std::min(length, sizeof buf));
                                     file->read(buf, n);
                                     auto got = file->gcount();
                                     if (got <= 0 || !sink.write(buf, static_cast<size_t>(got))) {
                                         return false;
                                     }
                                     length -= static_cast<size_t>(got);
                                 }
                                 return true;
                             });
}

void ContentServer::serveWithFault(const httplib::Request& req, httplib::Response& res, const fs::path& path,
                                   uint64_t size, const FileFault& fault) {
    using Mode = FileFault::Mode;
    if (fault.mode == Mode::ErrorPage) {
        res.status = fault.status;
        res.set_content("<html><head><title>Error</title></head><body><h1>" + std::to_string(fault.status) +
                            " Internal Server Error</h1><p>The server could not answer.</p></body></html>\n",
                        "text/html");
        return;
    }
    if (fault.mode == Mode::Endless) {
        // The first piece of the body (or the file), repeated: at most 64 KiB held for the whole reply.
        std::string first = fault.body ? fault.body->substr(0, 64 * 1024) : std::string();
        if (!fault.body) {
            std::ifstream file(path, std::ios::binary);
            first.resize(64 * 1024);
            file.read(first.data(), static_cast<std::streamsize>(first.size()));
            first.resize(static_cast<size_t>(std::max<std::streamsize>(file.gcount(), 0)));
        }
        if (first.empty()) first = " ";
        // A short file is repeated up to the piece's size: the reply then goes out in 64 KiB writes, not in
        // thousands of small chunks that keep a busy machine's client waiting for its cap.
        const std::string unit = first;
        while (first.size() + unit.size() <= 64 * 1024)
            first += unit;
        auto piece = std::make_shared<const std::string>(std::move(first));
        const_cast<httplib::Request&>(req).headers.erase("Range"); // the route's range rules must not see it
        res.status = 200;
        res.set_chunked_content_provider(mimeType(path), [piece](size_t, httplib::DataSink& sink) {
            return sink.write(piece->data(), piece->size());
        });
        return;
    }
    if (!fault.withoutValidators) {
        applyValidators(req, res, validatorsOf(path, size, fault.body ? &*fault.body : nullptr));
    } else if (req.has_header("If-Range")) {
        const_cast<httplib::Request&>(req).headers.erase("Range"); // nothing here can match it
    }
    uint64_t first = 0;
    uint64_t length = size;
    if (fault.mode == Mode::IgnoreRange) {
        // A server that does not do ranges: the route's range rules must not see the header either.
        const_cast<httplib::Request&>(req).headers.erase("Range");
        res.status = 200;
    } else if (req.has_header("Range")) {
        auto selection = net::selectByteRanges(req.get_header_value("Range"), size);
        if (selection.kind == net::RangeSelection::Kind::Unsatisfiable) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        if (selection.kind == net::RangeSelection::Kind::Partial) {
            // One range is all a story fetch asks; further ones are left out.
            first = selection.ranges.front().first;
            length = selection.ranges.front().length();
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                std::to_string(first + length - 1) + "/" +
                                                std::to_string(size));
        }
    }
    const uint64_t limit =
        fault.mode == Mode::CutAfter || fault.mode == Mode::Stall ? std::min(fault.bytes, length) : length;
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(faultMutex_);
        generation = stallGeneration_;
    }
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    auto body = fault.body ? std::make_shared<const std::string>(*fault.body) : nullptr;
    // Writes body bytes [offset, limit) in pieces; then cuts, stalls or ends. Answers whether the reply
    // goes on.
    auto send = [this, file, body, first, length, limit, generation,
                 mode = fault.mode](size_t offset, httplib::DataSink& sink) {
        if (offset < limit) {
            char buf[16384];
            auto n = static_cast<std::streamsize>(std::min<uint64_t>(limit - offset, sizeof buf));
            std::streamsize got = 0;
            if (body) {
                got = static_cast<std::streamsize>(body->copy(buf, static_cast<size_t>(n), first + offset));
            } else {
                file->clear();
                file->seekg(static_cast<std::streamoff>(first + offset));
                file->read(buf, n);
                got = file->gcount();
            }
            return got > 0 && sink.write(buf, static_cast<size_t>(got));
        }
        if (limit < length) {
            if (mode == Mode::Stall) {
                std::unique_lock<std::mutex> lock(faultMutex_);
                stallCv_.wait(lock, [&] { return stallGeneration_ != generation; });
            }
            return false; // the connection drops before the body is complete
        }
        if (!sink.is_writable()) {
            return false;
        }
        sink.done();
        return true;
    };
    if (fault.withoutLength) {
        res.set_chunked_content_provider(
            mimeType(path), [send](size_t offset, httplib::DataSink& sink) { return send(offset, sink); });
    } else {
        res.set_content_provider(
            static_cast<size_t>(length), mimeType(path),
            [send](size_t offset, size_t, httplib::DataSink& sink) { return send(offset, sink); });
    }
}

} // namespace content_server
