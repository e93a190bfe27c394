#pragma once
// What the benchmark programs of the app's screens, stores and transfers share: a store in a home folder of
// its own, library stories, a stored page of home entries, a plain list screen, a body served in pieces over
// loopback, and the app pointed at a content server it starts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/foundation/GWStore.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/library/MWTableViewController.h"
#include "app/protocol/MWTab1AndTab2DBHelper.h"
#include "app/protocol/transport/MWHomeData.h"
#include "bench/BenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/net/LoopbackServer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "testing/content-server/ContentServer.h"

namespace bench_support {

// A fresh home folder "<prefix>-XXXXXX" with the app's store opened in it; when it goes, the store's
// registry is dropped, then the home, then the folder with everything in it.
class StoreHome {
public:
    explicit StoreHome(const std::string& prefix) : dir_(prefix), home_(dir_.str()) {
        GWStore::resetRegistry();
        GWStore::init();
    }
    ~StoreHome() { GWStore::resetRegistry(); }
    StoreHome(const StoreHome&) = delete;
    StoreHome& operator=(const StoreHome&) = delete;
    std::string dir() const { return dir_.str(); }

private:
    ScratchDir dir_;
    core::AppHomeScope home_;
};

// A library story: "Story number <id>" in album id % 500, with addresses of its audio and picture.
inline std::shared_ptr<MWAStory> libraryStory(int64_t id) {
    auto s = std::make_shared<MWAStory>();
    s->setStoryID(id);
    s->setName("Story number " + std::to_string(id));
    s->setAlbumid(id % 500);
    s->setCategoryName("Album " + std::to_string(id % 500));
    s->setOrderby(id % 40);
    s->setHstory("/audio/h" + std::to_string(id) + ".mp3");
    s->setSpic("/pic/s" + std::to_string(id) + ".jpg");
    s->setIsVideo(false);
    return s;
}

// Stores a page of nine home entries, one of each kind, and waits for the save; the page is young, so the
// home screen asks the server for nothing.
inline void storeYoungHomePage() {
    MWUserDefaults::setDouble(1e9, "next_clear_catch");
    std::vector<std::shared_ptr<MWHomeData>> entries;
    const char* types[] = {"1", "2", "3", "9", "10", "7", "6", "5", "11"};
    for (int i = 0; i < 9; ++i) {
        auto e = std::make_shared<MWHomeData>();
        e->homeID = std::to_string(101 + i);
        e->type = types[i];
        e->category = "Entry " + std::to_string(i + 1);
        e->describe = "What entry " + std::to_string(i + 1) + " holds";
        entries.push_back(std::move(e));
    }
    MWTab1AndTab2DBHelper::saveHomeData(entries);
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(20));
}

// The base list screen with `rows` plain rows of `rowHeight` points.
class PlainList : public MWTableViewController {
public:
    PlainList(int rows, double rowHeight) : rows_(rows), rowHeight_(rowHeight) {}
    int numberOfRowsInSection(ui::TableView&, int) override { return rows_; }
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return rowHeight_; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("plain");
        if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "plain");
        cell->textLabel()->setText("小兔子乖乖 " + std::to_string(ip.row + 1));
        return cell;
    }

private:
    int rows_;
    double rowHeight_;
};

// The seconds from `begin` to now on the steady clock.
inline double secondsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// `size` bytes of a fixed pseudo-random sequence started from `seed` (no run of them compresses).
inline std::string noiseBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (auto& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Serves `body` (which must outlive the server) at `path` in pieces of `piece` bytes and starts the
// server; a server that cannot start ends the program, naming `what`.
inline void serveInPieces(net::LoopbackServer& server, const std::string& path, const std::string& body,
                          size_t piece, const char* what) {
    server.http().Get(path, [&body, piece](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "audio/mpeg",
                                 [&body, piece](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(body.data() + offset, std::min(length, piece));
                                 });
    });
    if (auto status = server.start(); !status) {
        std::fprintf(stderr, "cannot start the %s: %s\n", what, status.error().message.c_str());
        std::abort();
    }
}

// A file served in pieces at "/story.mp3" on a loopback server of its own (four threads), started when made;
// a server that cannot start ends the program, naming `what`.
class PieceServer {
public:
    PieceServer(std::string body, size_t piece, const char* what) : body_(std::move(body)) {
        serveInPieces(server_, "/story.mp3", body_, piece, what);
    }
    PieceServer(const PieceServer&) = delete;
    PieceServer& operator=(const PieceServer&) = delete;
    std::string url() const { return server_.baseUrl() + "/story.mp3"; }
    size_t fileSize() const { return body_.size(); }

private:
    std::string body_; // before server_: the server stops first
    net::LoopbackServer server_{4};
};

// The app's configuration takes every key of `config` (a content server's appConfig(): the hosts name it).
inline void useAppConfig(const core::Json& config) {
    for (const auto& [key, value] : config.items())
        core::Config::shared().set(key, value);
}

// Starts `server` over the samples it makes in `folder` and points the app at it; a server that does not
// start skips the benchmark with an error (false).
inline bool startAppServer(benchmark::State& state, content_server::ContentServer& server,
                           const std::string& folder) {
    if (!server.start(folder)) {
        state.SkipWithError("content server did not start");
        return false;
    }
    useAppConfig(server.appConfig());
    return true;
}

} // namespace bench_support
