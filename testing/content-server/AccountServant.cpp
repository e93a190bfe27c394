/*
 * Carries a test account from the sign-in page to its profile: the authorize handler renders the
 * links, the approve handler turns one into a one-use code, login() trades that code for a user
 * number and a ticket, and the profile and upload handlers accept that pair through liveUser().
 * One process-wide object holds codes, logins and profiles behind a single non-recursive mutex, so
 * a method that needs another locking method calls it while not holding the lock itself. install()
 * clears this state before it registers the handlers.
 */
#include "testing/content-server/AccountServant.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <httplib.h>

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/core/Url.h"
#include "testing/content-server/ContentServer.h"
#include "testing/content-server/ContestCatalogue.h"
#include "testing/content-server/PhotoWallServant.h"
#include "testing/content-server/ProtocolDispatch.h"
#include "testing/content-server/WebPages.h"

namespace content_server {

namespace {

// An absent parameter and an empty one look the same to the callers, so a request without
// client_id fails the comparison with kClientId just as a wrong one does.
std::string param(const httplib::Request& req, const char* key) {
    return req.has_param(key) ? req.get_param_value(key) : std::string();
}

// The size must exceed the eight signature bytes, so an empty string (such as a file that could
// not be opened) and a bare signature both give false.
bool isPng(const std::string& bytes) {
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    return bytes.size() > kSignature.size() && bytes.compare(0, kSignature.size(), kSignature) == 0;
}

core::Json answerRet(int ret) {
    return core::Json{{"ret", ret}};
}

} // namespace

// The object is created on first use and never deleted, so handlers that captured a reference to
// it cannot outlive it, even while the process exits.
AccountServant& AccountServant::shared() {
    static auto* servant = new AccountServant();
    return *servant;
}

// nextUser_ and serial_ are left alone: user numbers and code numbers go on rising across resets,
// so a user number from before a reset is not handed out again.
void AccountServant::reset() {
    std::lock_guard lock(mutex_);
    // A QQ account comes with an avatar: a path here, made an address of the server at the login.
    newUser_ = Profile{"小星星", std::string(kSampleFigurePath), 1262304000, 2, 440300};
    profiles_.clear();
    codes_.clear();
    logins_.clear();
    lastAvatar_.reset();
    loginCount_ = 0;
    profileSaveCount_ = 0;
    avatarUploadCount_ = 0;
}

size_t AccountServant::profileSaveCount() const {
    std::lock_guard lock(mutex_);
    return profileSaveCount_;
}

size_t AccountServant::avatarUploadCount() const {
    std::lock_guard lock(mutex_);
    return avatarUploadCount_;
}

// login() copies this profile into the account it creates, so a change here affects later logins
// and leaves existing accounts as they are.
void AccountServant::setNewUserProfile(Profile profile) {
    std::lock_guard lock(mutex_);
    newUser_ = std::move(profile);
}

// An unknown user gives a default Profile, which looks the same as the empty profile of a new
// account. The result is a copy, usable after the lock is released.
AccountServant::Profile AccountServant::profileOf(int64_t user) const {
    std::lock_guard lock(mutex_);
    auto it = profiles_.find(user);
    return it == profiles_.end() ? Profile{} : it->second;
}

std::set<std::string> AccountServant::issuedTickets() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> tickets;
    for (const auto& [ticket, login] : logins_)
        tickets.insert(ticket);
    return tickets;
}

std::set<std::string> AccountServant::issuedOpenIDs() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> ids;
    for (const auto& [ticket, login] : logins_)
        ids.insert(login.openid);
    return ids;
}

// Empty until the first upload after a reset; an upload that is refused leaves it unchanged.
std::optional<std::string> AccountServant::lastAvatar() const {
    std::lock_guard lock(mutex_);
    return lastAvatar_;
}

size_t AccountServant::loginCount() const {
    std::lock_guard lock(mutex_);
    return loginCount_;
}

std::string AccountServant::issueCode(bool newAccount) {
    std::lock_guard lock(mutex_);
    // The serial rises before it is used: with serial_ at 0 the first code is "AC1001Z", the next
    // "AC1002Z".
    std::string code = "AC" + std::to_string(1000 + ++serial_) + "Z";
    codes_[code] = Grant{false, newAccount};
    return code;
}

// Checks the request's shape first, then spends the code and creates the user under one lock. A
// request refused for its shape does not use up its code.
core::Json AccountServant::login(const core::Json& envelope, const std::string& baseUrl) {
    const core::Json request = envelope.value("request", core::Json());
    // A missing "loginmode" becomes a null value, which is unequal to 1, so it is refused without
    // a check of its own.
    if (!request.is_object() || request.value("loginmode", core::Json()) != 1) return answerRet(12);
    for (const char* key : {"tel", "email", "passwd"}) {
        // The contains() test has to come first: reading a missing key of a const JSON object with
        // [] is undefined behaviour. The texts may be empty, as long as they are there.
        if (!request.contains(key) || !request[key].is_string()) return answerRet(12);
    }
    if (!request.contains("code") || !request["code"].is_string()) return answerRet(12);
    // The lock is held from the lookup until the code is marked, so of two simultaneous logins
    // with the same code one succeeds and the other gets 12.
    std::lock_guard lock(mutex_);
    auto code = codes_.find(request["code"].get<std::string>());
    if (code == codes_.end() || code->second.used) return answerRet(12);
    // The code stays in the map as used instead of being erased; an unknown code and a spent one
    // get the same answer.
    code->second.used = true;
    ++loginCount_;
    Login login{nextUser_++, "TK" + std::to_string(77000 + serial_) + "q",
                "OPEN" + std::to_string(55000 + serial_)};
    Profile profile = code->second.newAccount ? Profile{} : newUser_;
    // A figure that begins with '/' is a path on this server and gets the base address in front;
    // one that is already a full address is stored as it is. The change is made on the copy, so
    // newUser_ keeps its path for the next login.
    if (profile.figure && profile.figure->starts_with('/')) profile.figure = baseUrl + *profile.figure;
    profiles_.emplace(login.user, std::move(profile));
    logins_[login.ticket] = login;
    return core::Json{
        {"ret", 0},
        {"response",
         {{"expiry", "7776000"}, {"openid", login.openid}, {"ticket", login.ticket}, {"user", login.user}}}};
}

// The ticket finds the login and the user number must then match it: a valid ticket sent with
// another user's number is not a live login.
std::optional<int64_t> AccountServant::liveUser(int64_t user, const std::string& ticket) const {
    std::lock_guard lock(mutex_);
    auto it = logins_.find(ticket);
    if (it == logins_.end() || it->second.user != user) return std::nullopt;
    return user;
}

// Checks the types before reading the values, because get() throws on a JSON value of the wrong
// kind; a malformed header thus becomes "no live login", which the callers answer with ret 11.
std::optional<int64_t> AccountServant::liveUser(const core::Json& envelope) const {
    if (!envelope.contains("user") || !envelope["user"].is_number_integer()) return std::nullopt;
    if (!envelope.contains("ticket") || !envelope["ticket"].is_string()) return std::nullopt;
    return liveUser(envelope["user"].get<int64_t>(), envelope["ticket"].get<std::string>());
}

core::Json AccountServant::readProfile(const core::Json& envelope) {
    auto user = liveUser(envelope);
    if (!user) return answerRet(11);
    // Both liveUser() and profileOf() lock mutex_ for themselves, so this method must not hold it
    // around them.
    const Profile p = profileOf(*user);
    core::Json response{{"birthday", p.birthday}, {"gender", p.gender}};
    // Unset members are left out of the answer instead of being sent as null, while birthday and
    // gender are sent even when they are 0.
    if (p.name) response["name"] = *p.name;
    if (p.figure) response["figure"] = *p.figure;
    if (p.district) response["district"] = *p.district;
    return core::Json{{"ret", 0}, {"response", response}};
}

// Every member is checked before the first one is stored, so a request with a good name and a text
// as gender changes nothing. Members that are absent keep their old values, and an empty request
// object still counts as a successful save.
core::Json AccountServant::saveProfile(const core::Json& envelope) {
    auto user = liveUser(envelope);
    if (!user) return answerRet(11);
    const core::Json request = envelope.value("request", core::Json());
    if (!request.is_object()) return answerRet(1);
    if (request.contains("name") && !request["name"].is_string()) return answerRet(1);
    for (const char* key : {"gender", "birthday", "district"}) {
        if (request.contains(key) && !request[key].is_number_integer()) return answerRet(1);
    }
    // Taken after liveUser() has returned, since that call locks the same mutex.
    std::lock_guard lock(mutex_);
    Profile& p = profiles_[*user];
    if (request.contains("name")) p.name = request["name"].get<std::string>();
    if (request.contains("gender")) p.gender = request["gender"].get<int64_t>();
    if (request.contains("birthday")) p.birthday = request["birthday"].get<int64_t>();
    if (request.contains("district")) p.district = request["district"].get<int64_t>();
    ++profileSaveCount_;
    return answerRet(0);
}

// Looks the id up in a fixed order: the two sample users, then the contest authors, then the
// accounts that signed in here. The first match supplies the profile, and the photo wall is added
// for each of them.
core::Json AccountServant::userPage(const core::Json& envelope, const std::string& baseUrl) const {
    const core::Json request = envelope.value("request", core::Json());
    if (!request.is_object() || !request.contains("user") || !request["user"].is_number_integer()) {
        return answerRet(1);
    }
    const int64_t id = request["user"].get<int64_t>();
    core::Json user{{"id", id}};
    // 365 days of 86400 seconds. Ages are in seconds on this page, so the sample star's 4 * kYear
    // + 100 is 126144100, a little over four years.
    constexpr int64_t kYear = 31536000;
    if (id == kSampleStarUser) {
        user.update({{"name", "小星星"},
                     {"age", 4 * kYear + 100},
                     {"gender", 2},
                     {"district", 440300},
                     {"figure", baseUrl + "/images/avatar-7.png"}});
    } else if (id == kSampleQuietUser) {
        user.update({{"name", "小石头"}, {"age", 0}, {"gender", 1}, {"district", 0}});
    } else if (auto author = ContestCatalogue(core::Clock::current(), "", baseUrl).author(id)) {
        // A child of the contests (rank lists, entries, comments and messages open their pages).
        for (const char* key : {"name", "age", "gender", "district", "figure"})
            user[key] = (*author)[key];
    } else {
        // The lock covers this branch alone and is released before the photo wall servant is
        // called below.
        std::lock_guard lock(mutex_);
        auto it = profiles_.find(id);
        if (it == profiles_.end()) return answerRet(1);
        const Profile& p = it->second;
        // The server tells another user's age, not the birthday: seconds lived by the sample clock.
        const int64_t now = std::time(nullptr);
        // A birthday that is unset (0), negative or not yet past gives age 0 instead of a negative
        // or huge number; one 1000 seconds ago gives 1000. An unset district is sent as 0 here,
        // whereas readProfile() leaves it out.
        user.update({{"age", p.birthday > 0 && p.birthday < now ? now - p.birthday : 0},
                     {"gender", p.gender},
                     {"district", p.district.value_or(0)}});
        if (p.name) user["name"] = *p.name;
        if (p.figure) user["figure"] = *p.figure;
    }
    // Takes the list out of the photo wall servant's complete reply, which wraps it in "response".
    user["photos"] = PhotoWallServant::shared().list(id, baseUrl)["response"]["photos"];
    return core::Json{{"ret", 0}, {"response", {{"user", user}}}};
}

// Handlers keep references to the server and to the shared servant, so the server must live as
// long as its handlers can run.
void AccountServant::install(ProtocolDispatch& dispatch, ContentServer& server) {
    AccountServant& self = shared();
    self.reset();
    const std::filesystem::path samplePicture = server.dataDir() / "images" / "avatar-7.png";
    for (const char* size : {"", "174", "87"}) {
        server.handle("GET", std::string(kSampleFigurePath) + size,
                      [samplePicture](const httplib::Request&, httplib::Response& res) {
                          std::ifstream in(samplePicture, std::ios::binary);
                          std::string bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
                          // The file is read anew for each request; if it is missing the bytes are
                          // empty, and the answer is 404.
                          if (!isPng(bytes)) {
                              res.status = 404;
                              return;
                          }
                          res.set_content(bytes, "image/png");
                      });
    }
    // Addresses are made as each request comes: the server's port is known only once it listens, after the
    // servants are installed.
    dispatch.handleCommand(423,
                           [&self, &server](const core::Json& e) { return self.login(e, server.baseUrl()); });
    dispatch.handleCommand(702, [&self](const core::Json& e) { return self.readProfile(e); });
    dispatch.handleCommand(701, [&self](const core::Json& e) { return self.saveProfile(e); });
    dispatch.handleCommand(
        518, [&self, &server](const core::Json& e) { return self.userPage(e, server.baseUrl()); });

    server.handle("GET", kAuthorizePath, [](const httplib::Request& req, httplib::Response& res) {
        if (param(req, "client_id") != kClientId || param(req, "response_type") != "code" ||
            param(req, "redirect_uri") != kRedirectUri) {
            res.status = 400;
            res.set_content(WebPages::errorPage("错误", "参数错误"), "text/html; charset=utf-8");
            return;
        }
        // The characters to escape in each value: without this, a '&' or '=' inside the state
        // would split the approval link's query.
        const char* kReserved = "!*'();:@&=+$,/?%#[]";
        const std::string approve =
            std::string(kApprovePath) +
            "?client_id=" + core::url::percentEscape(param(req, "client_id"), kReserved) +
            "&redirect_uri=" + core::url::percentEscape(param(req, "redirect_uri"), kReserved) +
            "&state=" + core::url::percentEscape(param(req, "state"), kReserved);
        // Both links carry the same query; the second adds kNewAccountParam, which the approve
        // handler reads back as account "new".
        const std::string page =
            WebPages::signInPage("QQ登录", "故事应用将获得你的昵称、头像等公开信息。", "授权并登录", approve,
                                 "使用其他QQ号登录", approve + "&" + kNewAccountParam);
        res.set_content(page, "text/html; charset=utf-8");
    });
    server.handle("GET", kApprovePath, [&self](const httplib::Request& req, httplib::Response& res) {
        // The approval repeats the check of the client and the redirect address, because it can be
        // requested without the page; no code is issued when it fails.
        if (param(req, "client_id") != kClientId || param(req, "redirect_uri") != kRedirectUri) {
            res.status = 400;
            return;
        }
        const bool newAccount = param(req, "account") == "new";
        res.set_redirect(std::string(kRedirectUri) + "?code=" + self.issueCode(newAccount) +
                         "&state=" + core::url::percentEscape(param(req, "state"), "!*'();:@&=+$,/?%#[]"));
    });
    ContentServer* host = &server;
    server.handle("POST", kUploadPath, [&self, host](const httplib::Request& req, httplib::Response& res) {
        const auto mark = req.target.find('?');
        // The query is one Base64 text and not key=value pairs, so it is cut from the raw request
        // target; parsing it as parameters would split it at a '=' of the padding.
        const std::string query = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
        auto base64 = core::url::percentUnescape(query);
        auto sealed = base64 ? core::base64::decode(*base64) : std::nullopt;
        // Each decoding step runs only if the one before gave a value. A failure anywhere ends as
        // an empty text, which has no "&&" and so leads to 403.
        auto plain = sealed ? GWCrypt::decrypt(JceByteView(reinterpret_cast<const uint8_t*>(sealed->data()),
                                                           sealed->size()),
                                               GWTeaKeyGenerator::teaKeyOfUploadImage())
                            : std::nullopt;
        const std::string text = plain ? std::string(plain->begin(), plain->end()) : std::string();
        const auto split = text.find("&&");
        std::optional<int64_t> user;
        if (split != std::string::npos) {
            try {
                size_t used = 0;
                const std::string digits = text.substr(0, split);
                int64_t id = std::stoll(digits, &used);
                // stoll stops at the first character that is no digit, so the count it used must
                // equal the length: "4096" uses 4 of 4, "40x6" uses 2 of 4 and is refused. Text
                // without a leading number, or a number too large, throws and leaves the user
                // unset.
                if (used == digits.size()) user = self.liveUser(id, text.substr(split + 2));
            } catch (const std::exception&) {
            }
        }
        if (!user) {
            res.status = 403;
            return;
        }
        // Tested after the login, so a request with neither a live login nor a PNG gets 403, not
        // 415.
        if (!isPng(req.body)) {
            res.status = 415;
            return;
        }
        const std::string path = "/figure/" + std::to_string(*user) + ".png";
        const std::string base = host->baseUrl();
        {
            // The picture, the count and the figure change under one lock, so no reader sees the
            // figure of an upload that is not yet counted.
            std::lock_guard lock(self.mutex_);
            self.lastAvatar_ = req.body;
            ++self.avatarUploadCount_;
            self.profiles_[*user].figure = base + path;
        }
        // The request ends with this call, so the picture handlers registered below each keep
        // their own copy of the bytes.
        const std::string bytes = req.body;
        // The address as answered, and with each avatar size that the app appends to a 702 figure.
        for (const char* size : {"", "174", "87"}) {
            host->handle("GET", path + size, [bytes](const httplib::Request&, httplib::Response& r) {
                r.set_content(bytes, "image/png");
            });
        }
        res.set_content(base + path, "text/plain");
    });
}

} // namespace content_server
