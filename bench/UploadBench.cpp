// A 20 MB file through the cloud store's chunked upload against a plain POST of the same file, on loopback,
// in one process, both doing the same work at each end:
//
// - the client reads the file's MD5 and SHA-1 (the same function for both) and then sends the file from
//   the disk;
// - the server writes the bytes to a file of the upload and takes their SHA-1, which must match the one
//   the client sent.
//
// BM_CloudChunks20MB times MWMCUploadAddService (the digests, read off the main thread, and the address
// request to the local content server playing the cloud store) and MWMCUploadfileSerice sending the file
// in 128 KiB framed chunks, one request each, with the resume offset written to the recording on the work
// queue after every chunk, until the store has checked the whole file. BM_PlainPost20MB times the digests
// and one POST of the file through libcurl, carrying its SHA-1 in a header, to a route that writes and hashes
// the body before it answers. The libcurl peer is set up as a careful user sets it up: one easy handle kept
// for every run (its connection stays open), the app client's 256 KiB receive buffer, the file read by fread
// through a 1 MiB stdio buffer, no "Expect: 100-continue" round trip (the app's client sends none either).
// BM_Upload20MB_Ratio runs both in every iteration (taking turns to go first) and reports both rates and
// chunked/plain. Goal: at least 0.9. BM_CloudChunks20MB also reports where a chunked run's time goes
// (address_ms: the digests and the address request; chunks_ms: the chunks up to the store's "complete";
// saves_ms: the wait for the recording's last saves) and BM_PlainPost20MB its digests (digests_ms).
//
// What the chunked side pays for its design, and the peer does not: the store's protocol (a request and a
// reply for every 128 KiB, 153 round trips for the file) and the durable save of each offset the store
// names (a transaction with its sync on the work queue, coalesced while one waits there), which runs beside
// the chunks and competes with them for the two cores the benchmark is pinned to. Without the saves the
// ratio is some 8 to 12 points higher on a loaded machine: the saves are kept, so that an upload cut short
// resumes where the store left it.
//
// This machine is shared and slow to touch fresh pages: compare the figures of one run, not runs.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/CDRecord.h"
#include "app/foundation/GWLoginKeyChainHelper.h"
#include "app/foundation/GWStore.h"
#include "app/foundation/MWSingleOperationQueue.h"
#include "app/recording/upload/MWMCCloudUpload.h"
#include "bench/AppBenchSupport.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/net/LoopbackServer.h"
#include "testing/content-server/CloudStoreServant.h"
#include "testing/content-server/ContentServer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileSize = 20u * 1000u * 1000u;
// The plain post's libcurl set up as the app's client is: a 256 KiB receive buffer; the file read through
// stdio with a 1 MiB buffer.
constexpr long kCurlReceiveBuffer = 256 * 1024;
constexpr size_t kStdioBuffer = 1u << 20;

size_t readFromFile(char* data, size_t size, size_t count, void* user) {
    return std::fread(data, size, count, static_cast<FILE*>(user));
}

size_t appendToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

bool drainWorkQueue() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    MWSingleOperationQueue::addOperation(
        MWSingleOperationQueue::operationWithBlock({}, [done] { *done = true; }));
    return core::RunLoop::main()->runUntil([&] { return done->load(); }, std::chrono::seconds(60));
}

// One server, one home with a signed-in user and one recording whose picture is the 20 MB file.
class UploadWorld : public MWMCUploadAddServiceDelegate, public MWMCUploadFileServiceDelegate {
public:
    static UploadWorld& shared() {
        static auto* world = new UploadWorld;
        return *world;
    }

    // Parts of the last runs, in seconds: of the chunked one, the digests with the address request, then
    // the chunks up to the store's "complete" (the rest is the wait for the recording's saves); of the
    // plain one, the digests.
    struct Parts {
        double address = 0;
        double chunks = 0;
        double plainDigests = 0;
    } last;

    // Answers the time taken, or a negative value when the upload failed.
    double runChunks() {
        // The store answers an upload of bytes it already keeps whole at once: it forgets the last run's.
        content_server::CloudStoreServant::shared().reset();
        auto record = CDRecord::getCurrentThreadRecordWithID(recordID_);
        for (const char* key : {"upload_pic_csum", "upload_pic_fileID", "upload_pic_host_port",
                                "upload_pic_offset", "upload_pic_uploadState", "upload_pic_url_date"})
            record->setValue(key, store::Value());
        (void)CDRecord::saveCurrentContext();
        if (!drainWorkQueue()) return -1;
        address_.reset();
        failed_ = false;
        stored_ = false;
        const auto begin = std::chrono::steady_clock::now();
        auto address = std::make_shared<MWMCUploadAddService>(0, "big.jpg", path_, recordID_);
        address->setDelegate(asAddressDelegate_);
        address->start();
        core::RunLoop::main()->runUntil([&] { return address_ || failed_; }, std::chrono::seconds(60));
        if (!address_) return -1;
        last.address = bench_support::secondsSince(begin);
        auto files = std::make_shared<MWMCUploadfileSerice>(*address_);
        files->setDelegate(asFileDelegate_);
        files->start();
        core::RunLoop::main()->runUntil([&] { return stored_ || failed_; }, std::chrono::seconds(120));
        last.chunks = bench_support::secondsSince(begin) - last.address;
        const bool drained = drainWorkQueue();
        const double elapsed = bench_support::secondsSince(begin);
        auto session = content_server::CloudStoreServant::shared().session(address_->file_id);
        return stored_ && drained && session && session->complete ? elapsed : -1;
    }

    double runPlain() {
        const auto begin = std::chrono::steady_clock::now();
        const auto digests = MWMCDigestsOfFile(path_);
        if (!digests) return -1;
        last.plainDigests = bench_support::secondsSince(begin);
        FILE* in = std::fopen(path_.c_str(), "rb");
        if (!in) return -1;
        std::setvbuf(in, stdioBuffer_.data(), _IOFBF, stdioBuffer_.size());
        const std::string header = "X-Content-SHA1: " + digests->sha1Hex;
        curl_slist* headers = curl_slist_append(nullptr, header.c_str());
        headers = curl_slist_append(headers, "Expect:");
        headers = curl_slist_append(headers, "Content-Type:");
        std::string reply;
        CURL* easy = peer_;
        curl_easy_setopt(easy, CURLOPT_URL, plainUrl_.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kFileSize));
        curl_easy_setopt(easy, CURLOPT_READDATA, in);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        const CURLcode code = curl_easy_perform(easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);
        std::fclose(in);
        const double elapsed = bench_support::secondsSince(begin);
        return code == CURLE_OK && status == 200 && reply == std::to_string(kFileSize) ? elapsed : -1;
    }

    void addressServiceSuccess(const std::shared_ptr<MWMCUploadAddService>&,
                               const MWOneUploadFileInfo& info) override {
        address_ = info;
    }
    void addressServiceFailed(const std::shared_ptr<MWMCUploadAddService>&, const core::Error& e) override {
        std::fprintf(stderr, "address request failed: %s %lld\n", e.message.c_str(),
                     static_cast<long long>(e.code));
        failed_ = true;
    }
    void fileServiceSuccess(const std::shared_ptr<MWMCUploadfileSerice>&) override { stored_ = true; }
    void fileServiceFailed(const std::shared_ptr<MWMCUploadfileSerice>&, const core::Error& e) override {
        std::fprintf(stderr, "chunked upload failed: %s\n", e.message.c_str());
        failed_ = true;
    }

private:
    UploadWorld()
        : dir_(fs::temp_directory_path() / ("upload-bench-" + std::to_string(::getpid()))),
          home_((dir_ / "home").string()) {
        fs::create_directories(dir_);
        if (auto status = server_.start((dir_ / "server").string()); !status) {
            std::fprintf(stderr, "cannot start the content server: %s\n", status.error().message.c_str());
            std::abort();
        }
        // The content server takes bodies up to 16 MiB; the plain post goes to a loopback server of the
        // same kind that takes the whole file, writes it and checks its SHA-1 as the cloud store does.
        sink_.setPayloadMaxLength(size_t{64} << 20);
        const std::string kept = (dir_ / "plain-upload").string();
        sink_.http().Post("/bench/sink", [kept](const httplib::Request& req, httplib::Response& res) {
            const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            size_t written = 0;
            while (fd >= 0 && written < req.body.size()) {
                const ssize_t n = ::write(fd, req.body.data() + written, req.body.size() - written);
                if (n <= 0) break;
                written += static_cast<size_t>(n);
            }
            if (fd >= 0) ::close(fd);
            const bool matches = core::digest::sha1Hex(req.body) == req.get_header_value("X-Content-SHA1");
            res.status = written == req.body.size() && matches ? 200 : 400;
            res.set_content(std::to_string(req.body.size()), "text/plain");
        });
        if (auto status = sink_.start(); !status) {
            std::fprintf(stderr, "cannot start the sink: %s\n", status.error().message.c_str());
            std::abort();
        }
        plainUrl_ = sink_.baseUrl() + "/bench/sink";
        peer_ = curl_easy_init();
        curl_easy_setopt(peer_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(peer_, CURLOPT_BUFFERSIZE, kCurlReceiveBuffer);
        curl_easy_setopt(peer_, CURLOPT_READFUNCTION, &readFromFile);
        curl_easy_setopt(peer_, CURLOPT_WRITEFUNCTION, &appendToString);
        bench_support::useAppConfig(server_.appConfig());
        GWLoginKeyChainHelper::setAuthValue(std::string("ticket-1"), "accessToken", "Tencent");
        GWLoginKeyChainHelper::setAuthValue(std::string("open-1"), "openID", "Tencent");
        GWStore::resetRegistry();
        GWStore::init();
        std::string bytes(kFileSize, '\0');
        uint32_t x = 12345;
        for (auto& c : bytes) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>(x >> 24);
        }
        path_ = (dir_ / "big.jpg").string();
        (void)core::files::writeAtomically(path_, bytes);
        auto record = CDRecord::createNewObject();
        record->setDisplay_name("Bench recording"); // a recording that names no file is none
        record->setPic_path(path_);
        (void)CDRecord::saveCurrentContext();
        recordID_ = record->objectID();
    }

    // Delegates are held weakly: these handles keep the (never destroyed) world reachable.
    std::shared_ptr<MWMCUploadAddServiceDelegate> asAddressDelegate_{this, [](auto*) {}};
    std::shared_ptr<MWMCUploadFileServiceDelegate> asFileDelegate_{this, [](auto*) {}};
    fs::path dir_;
    core::AppHomeScope home_;
    content_server::ContentServer server_;
    net::LoopbackServer sink_;
    std::string plainUrl_;
    CURL* peer_ = nullptr; // the plain post's handle, kept for every run (its connection stays open)
    std::vector<char> stdioBuffer_ = std::vector<char>(kStdioBuffer);
    std::string path_;
    store::ObjectID recordID_;
    std::optional<MWOneUploadFileInfo> address_;
    bool failed_ = false;
    bool stored_ = false;
};

void BM_CloudChunks20MB(benchmark::State& state) {
    double address = 0, chunks = 0, total = 0;
    for (auto _ : state) {
        double t = UploadWorld::shared().runChunks();
        if (t < 0) {
            state.SkipWithError("the chunked upload failed");
            break;
        }
        state.SetIterationTime(t);
        address += UploadWorld::shared().last.address;
        chunks += UploadWorld::shared().last.chunks;
        total += t;
    }
    if (state.iterations() > 0) {
        const double n = static_cast<double>(state.iterations());
        state.counters["address_ms"] = address * 1e3 / n;
        state.counters["chunks_ms"] = chunks * 1e3 / n;
        state.counters["saves_ms"] = (total - address - chunks) * 1e3 / n;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_CloudChunks20MB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PlainPost20MB(benchmark::State& state) {
    double digests = 0;
    for (auto _ : state) {
        double t = UploadWorld::shared().runPlain();
        if (t < 0) {
            state.SkipWithError("the plain post failed");
            break;
        }
        state.SetIterationTime(t);
        digests += UploadWorld::shared().last.plainDigests;
    }
    if (state.iterations() > 0)
        state.counters["digests_ms"] = digests * 1e3 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(BM_PlainPost20MB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Upload20MB_Ratio(benchmark::State& state) {
    double chunkTotal = 0, plainTotal = 0;
    bool chunksFirst = true;
    for (auto _ : state) {
        auto& world = UploadWorld::shared();
        double c = 0, p = 0;
        if (chunksFirst) {
            c = world.runChunks();
            p = world.runPlain();
        } else {
            p = world.runPlain();
            c = world.runChunks();
        }
        chunksFirst = !chunksFirst;
        if (c < 0 || p < 0) {
            state.SkipWithError("an upload failed");
            break;
        }
        chunkTotal += c;
        plainTotal += p;
        state.SetIterationTime(c + p);
    }
    if (chunkTotal > 0 && plainTotal > 0) {
        const double mb = static_cast<double>(state.iterations()) * static_cast<double>(kFileSize) / 1e6;
        state.counters["chunked_MB/s"] = mb / chunkTotal;
        state.counters["plain_MB/s"] = mb / plainTotal;
        state.counters["chunked/plain"] = plainTotal / chunkTotal;
    }
}
BENCHMARK(BM_Upload20MB_Ratio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);

} // namespace

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    core::RunLoop::bindMainToCurrentThread();
    core::Log::setLevel(core::LogLevel::Warning);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("upload-bench-" + std::to_string(::getpid())), ec);
    return 0;
}
