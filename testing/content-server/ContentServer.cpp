#include "testing/content-server/ContentServer.h"

#include <fstream>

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
    if (auto status = SampleData::generateIfEmpty(dataDir); !status) {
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
    server_.stop();
}

void ContentServer::handle(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[{method, path}] = std::move(handler);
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

} // namespace content_server
