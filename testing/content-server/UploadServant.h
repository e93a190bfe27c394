#pragma once
// The content server's side of recording uploads:
// - POST "/BabyShowUpload/audioupload.php" (command 501): the body is read byte by byte in its fixed
//   layout (boundary line, the "msg" header, TEA(gzip(envelope)) with the command-id key, the closing
//   boundary, the "audio" header with its file name, the content type, the MP3 to the last byte). The
//   envelope's members and the story (size, md5 and sha of the file part) are checked. A good upload is
//   kept and answered {"ret": 0, "response": {"id": n}}; a bad one {"ret": 1, "msg": why}.
// - POST "/ShareLocalStory/share.php?path=<Base64(TEA(parameters))>": the parameters are deciphered and
//   checked against the body (md5, sha); the MP3 is stored as "share/<n>.mp3" with a page "share/<n>.html"
//   that plays it, and the answer names both addresses.
// - The cloud store (CloudStoreServant), installed with it.
// - Commands 505 (change of an uploaded recording) and 534 (its deletion) on "/micro_cloud/": the members
//   are checked and the change or deletion applied to the uploads held here; the uploads that are still
//   held join the user's own upload list (command 508, entriesOf).
//
// Tests steer it through shared() (reset by installing): a return code for each endpoint, an answer
// without the id, a share answer without a body. What arrived is kept for the tests to read.
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers).
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

class UploadServant {
public:
    static constexpr const char* kUploadPath = "/BabyShowUpload/audioupload.php";
    static constexpr const char* kSharePath = "/ShareLocalStory/share.php";
    static constexpr int64_t kFirstID = 7001;

    // One upload as it arrived (checked or not).
    struct Upload {
        std::string body;     // the whole body as received
        core::Json envelope;  // the deciphered envelope (null when it did not decode)
        std::string fileName; // as written in the header
        std::string file;     // the file part
        std::optional<std::string> problem;
        int64_t id = 0;       // given when accepted
        bool removed = false; // deleted since with command 534
    };
    struct Share {
        std::string parameters; // the deciphered parameter text
        std::string file;
        std::optional<std::string> problem;
    };

    static void install(ProtocolDispatch& dispatch, ContentServer& server);
    static UploadServant& shared();

    void reset();

    // Knobs.
    void setUploadReturnCode(int64_t code); // 0: normal answers
    void setUploadWithoutID(bool on);       // answer ret 0 without "response"."id"
    void setShareReturnCode(int64_t code);
    void setShareEmptyBody(bool on); // answer 200 with no body at all
    void setModifyReturnCode(int64_t code);
    void setDeleteReturnCode(int64_t code);
    // While held, a 501 upload waits for release (at most 10 s) before it is answered.
    void holdUploads(bool on);
    // How many uploads are waiting for the release now: a test knows an upload is on its way.
    size_t heldUploads() const;

    // What arrived.
    std::vector<Upload> uploads() const;
    std::vector<Share> shares() const;
    std::vector<core::Json> modifies() const; // the "request" objects of 505
    std::vector<core::Json> deletes() const;  // the "request" objects of 534
    // The accepted uploads of a user that were not deleted, newest first, as entries of the own upload
    // list (command 508): under review, no counters yet, the audio at "<server>/upload/<id>.mp3" (its
    // "audurl" the scrambled folder "upload", under the reply's domain) and the share page at
    // "<server>/upload/<id>.html" (both written when the upload was accepted).
    std::vector<core::Json> entriesOf(int64_t user) const;

    // Reads a 501 body; the Upload's problem says what is wrong with it.
    static Upload parseUploadBody(const std::string& body);
    // Checks the members of a 501 envelope against the file part.
    static std::optional<std::string> checkUploadEnvelope(const core::Json& envelope,
                                                          const std::string& file);

private:
    mutable std::mutex mutex_;
    int64_t uploadCode_ = 0;
    bool uploadWithoutID_ = false;
    int64_t shareCode_ = 0;
    bool shareEmptyBody_ = false;
    int64_t modifyCode_ = 0;
    int64_t deleteCode_ = 0;
    bool hold_ = false;
    size_t held_ = 0;
    std::condition_variable holdCv_;
    std::string baseUrl_; // of the server that took the last upload (kept by reset)
    int64_t nextID_ = kFirstID;
    int64_t nextShare_ = 1;
    std::vector<Upload> uploads_;
    std::vector<Share> shares_;
    std::vector<core::Json> modifies_;
    std::vector<core::Json> deletes_;

    friend struct UploadServantRoutes;
};

} // namespace content_server
