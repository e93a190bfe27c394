#pragma once
// The content server's accounts: it plays the OAuth provider of the sign-in page and the user service.
//
// - GET kAuthorizePath (client_id, response_type "code", redirect_uri, state, scope): an HTML page whose
//   form submits (GET) to kApprovePath with the same client id, redirect address and state. A request with
//   another client id, another response type or a redirect address that is not the registered one gets
//   400 and no form.
//   A second link, "使用其他QQ号登录", approves as a QQ account that is new to the app (kNewAccountParam).
// - GET kApprovePath: a 302 to "<redirect_uri>?code=<new code>&state=<state>" (the state percent-escaped);
//   each code is good for one server login. With "account=new" the login it gives is a new user whose
//   profile is empty (no nickname, avatar, birthday, gender or region), so the app asks for one; otherwise
//   the new user starts with the sample profile (setNewUserProfile), whose avatar is the sample figure.
// - Command 423 (server login, "/story/"): {"loginmode": 1, "tel", "email", "passwd" texts, "code"}; a
//   code that was issued and not used yet answers "expiry", "openid", "ticket" (texts) and "user" (a
//   number); anything else answers ret 12.
// - Commands 702 / 701 ("/user/"): the header's "user" and "ticket" must be a live login (else ret 11);
//   702 answers the profile ("figure", "name", "birthday", "gender", "district"); 701 checks the types of
//   its members ("name" text, "gender", "birthday", "district" integers) and stores them (ret 1 for a
//   wrong type).
// - POST "/upload_picture//?<query>": the query must percent-decode to Base64 of the TEA encipherment
//   (image-upload key) of "<user>&&<ticket>" of a live login and the body must be a PNG; the answer is the
//   text address of the stored picture (served at "/figure/<user>.png"). Anything else: 403 or 415. Command
//   702 answers that address as the "figure", to which the app appends its avatar size: the picture is
//   also served with "174" and "87" appended.
// - GET kSampleFigurePath (and with "174" and "87" appended): the sample profile's avatar, the picture of the
//   data folder's images/avatar-7.png; command 702 answers it as the figure of a user signed in with the
//   sample profile, at this server's own address and port.
//
// Thread contract: every member may be called from any thread (handlers run on the server's workers). The
// state is process-wide (shared()); installing resets it.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Json.h"

namespace content_server {

class ContentServer;
class ProtocolDispatch;

class AccountServant {
public:
    static constexpr const char* kAuthorizePath = "/oauth2.0/authorize";
    static constexpr const char* kApprovePath = "/oauth2.0/authorize/approve";
    static constexpr const char* kUploadPath = "/upload_picture//";
    static constexpr const char* kSampleFigurePath = "/figure/sample.png";
    // The approval's query pair that signs in as a QQ account new to the app.
    static constexpr const char* kNewAccountParam = "account=new";
    // The registered client of the sign-in page (the app's configuration holds the same values).
    static constexpr const char* kClientId = "100371282";
    static constexpr const char* kRedirectUri = "http://www.garrow-mowlo.com/qqlogin/";

    static void install(ProtocolDispatch& dispatch, ContentServer& server);
    static AccountServant& shared();

    struct Profile {
        std::optional<std::string> name;
        std::optional<std::string> figure;
        int64_t birthday = 0;
        int64_t gender = 0;
        std::optional<int64_t> district;
    };

    void reset();
    // The profile the next signed-in user starts with (the sample has a nickname).
    void setNewUserProfile(Profile profile);
    Profile profileOf(int64_t user) const;
    // Tickets handed out so far (tests look for them in the app's files).
    std::set<std::string> issuedTickets() const;
    std::set<std::string> issuedOpenIDs() const;
    // The last avatar picture that arrived (bytes), if any.
    std::optional<std::string> lastAvatar() const;
    size_t loginCount() const;
    // Command 701 requests answered with success, and avatar pictures stored, since the last reset.
    size_t profileSaveCount() const;
    size_t avatarUploadCount() const;

    // Users whose baby-show page answers without a sign-in of theirs (command 518): ids 7 and 8.
    static constexpr int64_t kSampleStarUser = 7;
    static constexpr int64_t kSampleQuietUser = 8;

private:
    struct Login {
        int64_t user = 0;
        std::string ticket;
        std::string openid;
    };
    // `baseUrl`: this server's address, which the sample profile's figure path is made an address of.
    core::Json login(const core::Json& envelope, const std::string& baseUrl);
    core::Json readProfile(const core::Json& envelope);
    core::Json saveProfile(const core::Json& envelope);
    // Command 518: {"user": id} → the profile and photo wall of a signed-in or sample user or a contest
    // author (ContestCatalogue); ret 1 for an unknown user or a request without a number "user".
    core::Json userPage(const core::Json& envelope, const std::string& baseUrl) const;
    std::optional<int64_t> liveUser(const core::Json& envelope) const;
    std::optional<int64_t> liveUser(int64_t user, const std::string& ticket) const;
    std::string issueCode(bool newAccount);

    mutable std::mutex mutex_;
    Profile newUser_;
    std::map<int64_t, Profile> profiles_;
    struct Grant {
        bool used = false;
        bool newAccount = false; // the login gets an empty profile
    };
    std::map<std::string, Grant> codes_;  // issued codes
    std::map<std::string, Login> logins_; // by ticket
    std::optional<std::string> lastAvatar_;
    int64_t nextUser_ = 4096;
    int64_t serial_ = 0;
    size_t loginCount_ = 0;
    size_t profileSaveCount_ = 0;
    size_t avatarUploadCount_ = 0;
};

} // namespace content_server
