/*
 * Plays a cloud store over HTTP for tests: a GET route validates a query and issues an upload
 * address, and a POST route takes the file chunk by chunk under the check-sum handed out with that
 * address. The address handler creates an upload entry keyed by the zero-padded check-sum; the
 * chunk handler finds it again, checks the chunk against it, applies any fault a test has set, and
 * passes the bytes to one background thread that writes and hashes them in order. mutex_ guards
 * the uploads, faults and request logs, while keeperMutex_ guards only the job queue. The order is
 * mutex_ first, then keeperMutex_; the background thread does not take mutex_, so a handler may
 * wait for it while holding mutex_. Installing has to come first, because it sets the folder and
 * clears earlier state.
 */
#include "testing/content-server/CloudStoreServant.h"

#include <fcntl.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/core/Config.h"
#include "platform/core/Digest.h"
#include "platform/core/Files.h"
#include "platform/core/Log.h"
#include "testing/content-server/ContentServer.h"

namespace content_server {

namespace {

// A chunk request is 16 header bytes, a 340-byte block and then the data, so data begins at byte
// 356. Within the body, the check-sum length is at 16, the check-sum at 18, the SHA-1 length at
// 322, the SHA-1 at 324, and the file size, offset and chunk length at 344, 348 and 352.
constexpr size_t kCloudHeaderBytes = 16;
constexpr size_t kCloudBlockBytes = 340;
constexpr size_t kCloudCsumBytes = 304;
constexpr size_t kCloudMaxChunk = 131072;

// Big-endian read without a bounds check: the caller must have made sure that at + 3 lies inside
// the string. The uint8_t casts stop bytes of 0x80 and above from being sign-extended into the
// higher bits.
uint32_t cloudRead32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}
uint16_t cloudRead16(const std::string& s, size_t at) {
    return uint16_t((uint16_t(uint8_t(s[at])) << 8) | uint16_t(uint8_t(s[at + 1])));
}
void cloudPut32(std::string& s, uint32_t v) {
    for (int shift : {24, 16, 8, 0})
        s.push_back(char((v >> shift) & 0xff));
}

// Uppercase digits are rejected. The accepted text is stored as it came and later compared as a
// string with a digest turned to hex, so one spelling has to hold throughout.
bool isLowerHex(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Writes `length` bytes at `offset` of the open file; false when they could not all be written.
bool cloudWriteAt(int fd, uint64_t offset, const char* bytes, size_t length) {
    // pwrite may write less than asked, so the loop goes on from what is done. An interrupted call
    // is repeated; a zero result counts as failure, which keeps the loop from spinning. A length
    // of 0 succeeds without any call.
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done == length;
}

// A reply in the store's framing: header (command position 0), status, and the offset for status 0.
std::string cloudReply(uint8_t status, uint32_t next) {
    std::string out;
    cloudPut32(out, CloudStoreServant::kMagic);
    cloudPut32(out, 0);
    cloudPut32(out, 0);
    // Length of what follows the header: one status byte plus a four-byte offset makes 5, the
    // status alone 1. Whole replies are therefore 21 or 17 bytes long.
    cloudPut32(out, status == 0 ? 5 : 1);
    out.push_back(char(status));
    if (status == 0) cloudPut32(out, next);
    return out;
}

} // namespace

struct CloudStoreServant::Routes {
    static void address(ContentServer& server, int type, const httplib::Request& req,
                        httplib::Response& res) {
        auto& self = CloudStoreServant::shared();
        std::map<std::string, std::string> params;
        for (const auto& [key, value] : req.params)
            params[key] = value;
        auto reply = [&res](const core::Json& json) { res.set_content(json.dump(), "application/json"); };
        std::lock_guard lock(self.mutex_);
        // Recorded before any check, so tests also see the queries that are turned down. For a
        // parameter sent twice, the value met last is kept.
        self.addressRequests_.push_back(params);
        auto get = [&params](const char* key) {
            auto it = params.find(key);
            return it == params.end() ? std::string() : it->second;
        };
        if (get("oauth_consumer_key") != core::Config::shared().string("sdk.qq.app_id") ||
            get("access_token").empty() || get("openid").empty() || get("format") != "json" ||
            get("upload_type") != "control" || !isLowerHex(get("sha"), 40) || !isLowerHex(get("md5"), 32) ||
            get("name").empty()) {
            reply(core::Json{{"ret", -1}, {"msg", "bad query"}});
            return;
        }
        uint64_t size = 0;
        try {
            // stoull throws for empty text, for text that does not start with a number and for a
            // value out of range; all of these end in the "bad size" answer.
            size = std::stoull(get("size"));
        } catch (...) {
            reply(core::Json{{"ret", -1}, {"msg", "bad size"}});
            return;
        }
        // Comes after the validation, so a malformed query still gets -1 while a return code is
        // set.
        if (self.addressCode_ != 0) {
            reply(core::Json{{"ret", self.addressCode_}});
            return;
        }
        Session session;
        // One counter serves both upload types, so ids stay unique until reset() starts it again
        // at 1: a picture followed by a song gives fid-0-1 and fid-1-2.
        session.fileId = "fid-" + std::to_string(type) + "-" + std::to_string(self.nextFile_++);
        session.sha1Hex = get("sha");
        session.md5Hex = get("md5");
        session.size = size;
        session.name = get("name");
        // 300 bytes: shorter than the framing's field, whose rest must then be zero.
        std::string csumBytes;
        while (csumBytes.size() < 300)
            csumBytes +=
                core::digest::sha1(session.fileId + session.sha1Hex + std::to_string(csumBytes.size()));
        csumBytes.resize(300);
        const std::string csum = core::digest::toHex(csumBytes);
        // The client is given the hex of the 300 bytes, but its chunks carry a 304-byte field.
        // Padding the key here lets the chunk handler look up the raw field without trimming it.
        std::string field = csumBytes;
        field.resize(kCloudCsumBytes, '\0');
        auto sink = std::make_shared<Sink>();
        sink->path = self.folder_ + "/" + session.fileId;
        // An upload this one replaces may still have chunks on their way to the same file.
        self.waitForKeeper();
        std::error_code ec;
        // The keeper opens files without truncating them, so a longer file left under this name
        // would keep its old tail. A missing file is no error here.
        std::filesystem::remove(sink->path, ec);
        Upload upload{session, 0, std::move(sink)};
        self.uploads_[field] = std::move(upload);
        reply(core::Json{
            {"ret", 0},
            {"data",
             {{"csum", csum}, {"file_id", session.fileId}, {"host", "127.0.0.1"}, {"port", server.port()}}}});
    }

    // Parses and checks only the framing and touches no shared state, so it runs without the lock.
    // The first mismatch found is kept as the problem. Both output strings receive raw bytes,
    // csumHex included, and stay empty when a check before them fails.
    static Chunk read(const std::string& body, std::string& csumHex, std::string& sha1) {
        Chunk chunk;
        // Everything below reads at fixed positions up to byte 355, so this size check must stay
        // first.
        if (body.size() < kCloudHeaderBytes + kCloudBlockBytes) {
            chunk.problem = "shorter than the framing";
            return chunk;
        }
        if (cloudRead32(body, 0) != kMagic)
            chunk.problem = "bad magic";
        else if (cloudRead32(body, 4) != 1000)
            chunk.problem = "command is not 1000";
        else if (cloudRead32(body, 8) != 0)
            chunk.problem = "reserved is not 0";
        else if (cloudRead32(body, 12) != body.size() - kCloudHeaderBytes)
            chunk.problem = "length differs";
        else if (cloudRead16(body, 16) != kCloudCsumBytes)
            chunk.problem = "check-sum length is not 304";
        else if (cloudRead16(body, 322) != 20)
            chunk.problem = "SHA-1 length is not 20";
        if (chunk.problem) return chunk;
        csumHex = body.substr(18, kCloudCsumBytes);
        sha1 = body.substr(324, 20);
        chunk.offset = cloudRead32(body, 348);
        chunk.length = cloudRead32(body, 352);
        // The two length fields must agree with the real body size. A full chunk of 131072 bytes
        // makes a body of 131428, with 131412 in the header and 131072 in the block.
        if (chunk.length != body.size() - kCloudHeaderBytes - kCloudBlockBytes)
            chunk.problem = "chunk length differs";
        else if (chunk.length > kCloudMaxChunk)
            chunk.problem = "chunk longer than 128 KiB";
        return chunk;
    }

    static void ftn(const httplib::Request& req, httplib::Response& res) {
        auto& self = CloudStoreServant::shared();
        std::string csumField;
        std::string sha1;
        Chunk chunk = read(req.body, csumField, sha1);
        std::string answer;
        bool closeMidReply = false;
        {
            // Held until the answer is decided, including any wait for the keeper, so chunks are
            // handled one at a time and the received count cannot move between the offset check
            // and its update.
            std::lock_guard lock(self.mutex_);
            Upload* upload = nullptr;
            Session* session = nullptr;
            if (!chunk.problem) {
                if (auto it = self.uploads_.find(csumField); it != self.uploads_.end()) {
                    upload = &it->second;
                    session = &upload->session;
                }
                if (!session)
                    chunk.problem = "unknown check-sum";
                else if (core::digest::toHex(sha1) != session->sha1Hex)
                    chunk.problem = "SHA-1 differs";
                else if (cloudRead32(req.body, 344) != uint32_t(session->size))
                    chunk.problem = "file size differs";
                else if (chunk.offset != upload->received)
                    chunk.problem = "not the offset asked for";
            }
            self.chunks_.push_back(chunk);
            ChunkFault fault = ChunkFault::None;
            // The fault is used up before the chunk's problem is looked at, so a bad chunk also
            // costs one of the times. A negative count is not decremented and so never runs out.
            if (self.faultTimes_ != 0) {
                fault = self.fault_;
                if (self.faultTimes_ > 0) --self.faultTimes_;
            }
            if (chunk.problem || !session) {
                answer = cloudReply(2, 0);
            } else if (self.refuseAfter_ >= 0 && self.accepted_ >= self.refuseAfter_) {
                answer = cloudReply(2, 0);
            } else {
                // A fault that fills in an answer or sets closeMidReply makes both blocks below
                // skip the chunk: nothing is stored and the received count does not advance. An
                // empty answer means that nothing has been decided yet.
                switch (fault) {
                case ChunkFault::DropChunk:
                    answer = cloudReply(0, chunk.offset);
                    break;
                case ChunkFault::Restart: {
                    // The file and hash may only be touched once the keeper is idle; otherwise a
                    // queued chunk could land after the truncation. The open descriptor can stay,
                    // since writes name their own offset.
                    self.waitForKeeper();
                    upload->received = 0;
                    std::error_code ec;
                    std::filesystem::resize_file(upload->sink->path, 0, ec);
                    upload->sink->sha1.restart();
                    upload->sink->failed = false;
                    answer = cloudReply(0, 0);
                    break;
                }
                case ChunkFault::WrongOffset:
                    answer = cloudReply(0, uint32_t(session->size + 1));
                    break;
                case ChunkFault::NeverAdvance:
                    answer = cloudReply(0, chunk.offset);
                    break;
                case ChunkFault::Refuse:
                    answer = cloudReply(2, 0);
                    break;
                case ChunkFault::ShortReply:
                    // Cuts the 21-byte reply to the header, the status and one of the four offset
                    // bytes, while the header still announces 5.
                    answer = cloudReply(0, 0).substr(0, 18);
                    break;
                case ChunkFault::CloseMidReply:
                    closeMidReply = true;
                    break;
                case ChunkFault::None:
                    break;
                }
                if (answer.empty() && !closeMidReply) {
                    if (const Upload* whole = self.wholeUploadLike(*session)) {
                        // The store already keeps these bytes: the upload is complete, whatever was sent.
                        upload->sink = whole->sink;
                        upload->received = session->size;
                        session->complete = true;
                        answer = cloudReply(1, 0);
                    }
                }
                if (answer.empty() && !closeMidReply) {
                    const size_t at = kCloudHeaderBytes + kCloudBlockBytes;
                    // The bytes are copied because the request may be gone before the keeper
                    // writes them. The job also shares ownership of the sink, so it outlives a
                    // replaced or cleared upload.
                    Job job{upload->sink, upload->received, req.body.substr(at, chunk.length)};
                    // For a file of 300000 bytes sent in full chunks, the third starts at 262144
                    // with 37856 bytes and reaches the size, so it is the last. The wait below is
                    // needed because the hash is complete only when the queue is drained.
                    const bool last = upload->received + chunk.length >= session->size;
                    self.queueWrite(std::move(job));
                    if (last) self.waitForKeeper();
                    if (upload->sink->failed) {
                        LOG_WARN("content-server", "cannot keep the bytes of " << session->fileId << " in "
                                                                               << upload->sink->path);
                        answer = cloudReply(2, 0);
                    } else {
                        ++self.accepted_;
                        // Counts bytes as soon as they are queued, so the next chunk's offset
                        // check passes without waiting for the disk.
                        upload->received += chunk.length;
                        if (last) {
                            session->complete = upload->sink->sha1.hexSoFar() == session->sha1Hex;
                            answer = session->complete ? cloudReply(1, 0) : cloudReply(2, 0);
                        } else {
                            answer = cloudReply(0, uint32_t(upload->received));
                        }
                    }
                }
            }
        }
        if (closeMidReply) {
            // Announces a whole reply, sends a few bytes, then drops the connection.
            res.set_content_provider(21, "application/octet-stream",
                                     [](size_t, size_t, httplib::DataSink& sink) {
                                         // The magic and the first byte of the command. The
                                         // explicit length is needed because the text contains a
                                         // zero byte.
                                         sink.write("\xAB\xCD\x98\x76\x00", 5);
                                         return false;
                                     });
            return;
        }
        res.set_content(answer, "application/octet-stream");
    }
};

// An already complete session returns at once, as it would otherwise find itself. The pointer
// refers into uploads_ and holds only while the caller keeps mutex_.
const CloudStoreServant::Upload* CloudStoreServant::wholeUploadLike(const Session& session) const {
    if (session.complete) return nullptr;
    for (const auto& [field, upload] : uploads_) {
        const Session& other = upload.session;
        if (other.complete && other.sha1Hex == session.sha1Hex && other.size == session.size) return &upload;
    }
    return nullptr;
}

CloudStoreServant::Sink::~Sink() {
    if (fd >= 0) ::close(fd);
}

// Called with mutex_ held, so a full queue also holds up other requests until the keeper takes a
// job. The thread is started under keeperMutex_, which rules out a second one.
void CloudStoreServant::queueWrite(Job job) {
    std::unique_lock lock(keeperMutex_);
    if (!keeper_.joinable()) keeper_ = std::thread([this] { keeperMain(); });
    keeperChanged_.wait(lock, [this] { return jobs_.size() < kQueuedChunks; });
    jobs_.push_back(std::move(job));
    // One condition variable serves waiters for work, for room and for idleness; waking just one
    // could pick a waiter whose condition is still false.
    keeperChanged_.notify_all();
}

void CloudStoreServant::waitForKeeper() const {
    std::unique_lock lock(keeperMutex_);
    // An empty queue is not enough, because the job being written has already been popped. Callers
    // hold mutex_, which keeps new jobs from arriving meanwhile.
    keeperChanged_.wait(lock, [this] { return jobs_.empty() && !keeperBusy_; });
}

// A single thread taking jobs from the front keeps the hash input in file order. The lock is
// released during disk work so that handlers can go on queueing, and after a failed write the
// later jobs of that sink are dropped.
void CloudStoreServant::keeperMain() {
    std::unique_lock lock(keeperMutex_);
    for (;;) {
        keeperChanged_.wait(lock, [this] { return !jobs_.empty(); });
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        keeperBusy_ = true;
        keeperChanged_.notify_all(); // room in the queue
        lock.unlock();
        Sink& sink = *job.sink;
        if (!sink.failed) {
            if (sink.fd < 0) sink.fd = ::open(sink.path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (sink.fd < 0 || !cloudWriteAt(sink.fd, job.offset, job.bytes.data(), job.bytes.size()))
                sink.failed = true;
            else
                sink.sha1.add(job.bytes);
        }
        // Lets go of the sink before reporting idle. If this was its last owner, the file is
        // closed here, outside the lock.
        job = Job{};
        lock.lock();
        keeperBusy_ = false;
        keeperChanged_.notify_all();
    }
}

CloudStoreServant& CloudStoreServant::shared() {
    // Deliberately never deleted: the keeper loops forever, and destroying a joinable std::thread
    // would terminate the process.
    static auto* servant = new CloudStoreServant;
    return *servant;
}

void CloudStoreServant::reset() {
    std::lock_guard lock(mutex_);
    // Queued writes must finish before the folder is removed, or they could create files again in
    // the new one.
    waitForKeeper();
    fault_ = ChunkFault::None;
    faultTimes_ = 0;
    addressCode_ = 0;
    refuseAfter_ = -1;
    accepted_ = 0;
    nextFile_ = 1;
    uploads_.clear();
    if (!folder_.empty()) {
        // The files of the uploads just forgotten.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        std::filesystem::create_directories(folder_, ec);
    }
    addressRequests_.clear();
    chunks_.clear();
}

void CloudStoreServant::setChunkFault(ChunkFault fault, int times) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    faultTimes_ = times;
}

void CloudStoreServant::setAddressReturnCode(int64_t code) {
    std::lock_guard lock(mutex_);
    addressCode_ = code;
}

void CloudStoreServant::setRefuseAfterChunks(int chunks) {
    std::lock_guard lock(mutex_);
    refuseAfter_ = chunks;
    // Counting starts at this call: with 2, the next two stored chunks are accepted and the third
    // is refused.
    accepted_ = 0;
}

std::vector<std::map<std::string, std::string>> CloudStoreServant::addressRequests() const {
    std::lock_guard lock(mutex_);
    return addressRequests_;
}

std::vector<CloudStoreServant::Chunk> CloudStoreServant::chunks() const {
    std::lock_guard lock(mutex_);
    return chunks_;
}

// Waits for the keeper so that the file holds all the bytes counted as received, then returns a
// copy with the bytes filled in. An unreadable file gives empty bytes, and an unknown id gives
// nullopt.
std::optional<CloudStoreServant::Session> CloudStoreServant::session(const std::string& fileId) const {
    std::lock_guard lock(mutex_);
    waitForKeeper();
    for (const auto& [field, upload] : uploads_) {
        if (upload.session.fileId != fileId) continue;
        Session session = upload.session;
        session.bytes =
            upload.received == 0 ? std::string() : core::files::readAll(upload.sink->path).value_or("");
        session.bytes.resize(std::min<size_t>(session.bytes.size(), static_cast<size_t>(upload.received)));
        return session;
    }
    return std::nullopt;
}

void CloudStoreServant::install(ContentServer& server) {
    {
        // The scope releases mutex_ before reset() locks it again, as the mutex is not recursive.
        // The folder must be set first because reset() empties and creates it.
        auto& self = shared();
        std::lock_guard lock(self.mutex_);
        const auto root = server.dataDir().empty() ? std::filesystem::temp_directory_path() /
                                                         ("cloud-store-" + std::to_string(::getpid()))
                                                   : server.dataDir();
        self.folder_ = (root / ".cloud-store").string();
    }
    shared().reset();
    // The handlers keep this pointer, so the server must outlive them.
    ContentServer* base = &server;
    server.handle("GET", "/weiyun/upload_photo", [base](const httplib::Request& req, httplib::Response& res) {
        Routes::address(*base, 0, req, res);
    });
    server.handle("GET", "/weiyun/upload_music", [base](const httplib::Request& req, httplib::Response& res) {
        Routes::address(*base, 1, req, res);
    });
    server.handle("POST", "/ftn_handler",
                  [](const httplib::Request& req, httplib::Response& res) { Routes::ftn(req, res); });
}

} // namespace content_server
