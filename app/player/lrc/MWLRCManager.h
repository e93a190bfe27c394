#pragma once
// MWLRCManager: loads the lyrics of one story and reports them to its delegate as line records: from a
// local file, from the lyric cache, or fetched from the lyric address with net's HTTP client (then cached).
//
//     auto manager = std::make_shared<MWLRCManager>();
//     manager->setStory(story);             // the cache key
//     manager->setDelegate(self);           // getSuccess(lines) or getFailed(), once
//     manager->getLRCArrByPath(address);    // "http…": cache or fetch; anything else: a file path
//
// Lyrics are small: a text (fetched, cached or in a file) larger than kMaxLyricBytes is refused as a
// failure, a fetched text is decoded and parsed off the main thread, and running out of memory while
// parsing is a failure too, never an abort.
//
// Text is GB 18030 or UTF-8: decodeLyricBytes() takes valid UTF-8 as it stands and converts anything else
// from GB 18030 with iconv. Only a 2xx reply counts as lyrics: an error page is neither shown nor cached.
//
// Thread contract: main thread only; the fetch reports on the main thread (after parsing on a thread of
// its own), a cache hit or a file path reports synchronously inside getLRCArrByPath(). One manager serves one
// load. The delegate is not retained; destroying the manager (or cancel()) cancels a running fetch and
// nothing is reported after it.
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/player/lrc/JSLrc.h"
#include "app/player/lrc/MWOneLineLrcInfo.h"
#include "platform/core/Error.h"

class MWAStory;
namespace net {
class HttpRequest;
}

class MWLRCGetDelegate {
public:
    virtual ~MWLRCGetDelegate() = default;
    virtual void getSuccess(const std::vector<MWOneLineLrcInfo>& lines) { (void)lines; }
    virtual void getFailed() {}
};

class MWLRCManager : public std::enable_shared_from_this<MWLRCManager> {
public:
    MWLRCManager() = default;
    ~MWLRCManager();
    MWLRCManager(const MWLRCManager&) = delete;
    MWLRCManager& operator=(const MWLRCManager&) = delete;

    void setStory(std::shared_ptr<MWAStory> story) { story_ = std::move(story); }
    const std::shared_ptr<MWAStory>& story() const { return story_; }
    void setDelegate(std::weak_ptr<MWLRCGetDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MWLRCGetDelegate> delegate() const { return delegate_.lock(); }

    // Loads, parses and reports (see the class comment).
    void getLRCArrByPath(const std::string& pathOrAddress);
    // The synchronous form, on the calling thread: reads the text as UTF-8 from a file path or a "file://"
    // address and answers its line records. Failures: an empty text gives kErrorDomain / kEmptyTextCode /
    // kEmptyTextMessage; a read error (a missing or unreadable file, bytes that are not UTF-8) is answered
    // as the file layer reports it; a network address is refused with kRemoteAddressCode, since this
    // form never blocks on the network (getLRCArrByPath() fetches). getLRCFailed() runs on every failure.
    core::Result<std::vector<MWOneLineLrcInfo>> getLRCArrByPathError(const std::string& pathOrAddress);
    static constexpr const char* kErrorDomain = "garrow.Mowlo.LRCParaser";
    static constexpr int kEmptyTextCode = 100;
    static constexpr const char* kEmptyTextMessage = "解析到的字符串是空的";
    static constexpr int kRemoteAddressCode = 101;
    static constexpr const char* kRemoteAddressMessage = "网络地址不能同步读取";

    // The largest lyric text loaded, in bytes.
    static constexpr size_t kMaxLyricBytes = 512 * 1024;

    // Sets the story and loads its lyric address when it has one.
    void getLRCArrByStory(const std::shared_ptr<MWAStory>& story);
    // Cancels a running fetch; nothing is reported after it.
    void cancel();
    bool isFetching() const { return request_ != nullptr; }

    // The line records of a text: one per header tag in order, then one per timed line by time.
    static std::vector<MWOneLineLrcInfo> getLRCSuccess(const std::string& text);
    void getLRCFailed() {}
    // The times of the lyrics, smallest first.
    static std::vector<float> KeysSortLRC(const JSLrc& lrc);
    // "[mm:ss.xx]" → seconds as "%f" text; nullopt for an empty text or one with neither "[" nor "]".
    static std::optional<std::string> timeToSecond(const std::string& tag);
    // Writes the bytes of the last fetch to `path` atomically (replacing any file); false when it failed.
    bool saveDataToLocal(const std::string& path) const;

    // The text of lyric bytes: valid UTF-8 as it stands (a leading byte-order mark dropped), otherwise
    // converted from GB 18030; nullopt when neither reads or the text is empty.
    static std::optional<std::string> decodeLyricBytes(const std::string& bytes);

private:
    void startFetch(const std::string& address);
    void fetchFinished(const std::shared_ptr<net::HttpRequest>& request);
    void fetchFailed();
    void reportSuccess(const std::string& text);
    void reportLines(const std::vector<MWOneLineLrcInfo>& lines);
    void reportFailure();
    // The line records of lyric bytes (decoded first); nothing when they do not read, are too large, or
    // memory runs out. Any thread.
    static std::optional<std::vector<MWOneLineLrcInfo>> parseLyricBytes(const std::string& bytes,
                                                                        bool decode);
    void parseFinished(std::optional<std::vector<MWOneLineLrcInfo>> lines, const std::string& url,
                       uint64_t generation);

    std::shared_ptr<MWAStory> story_;
    std::weak_ptr<MWLRCGetDelegate> delegate_;
    std::shared_ptr<net::HttpRequest> request_;
    std::string receivedData_;
    uint64_t generation_ = 0;   // bumped by every fetch and cancel: a late parse of an earlier one is dropped
    std::future<void> parsing_; // the running parse; waited for by the destructor
};
