// The accounts of a server as the program starts it (on a port the system picks, no servant installed again
// afterwards): a signed-in account's avatar and an uploaded one are addresses of this server that answer
// pictures, at each avatar size the app asks for.
#include <gtest/gtest.h>

#include <string>

#include "app/protocol/wire/GWCrypt.h"
#include "platform/core/Base64.h"
#include "platform/core/Files.h"
#include "platform/core/Url.h"
#include "testing/content-server/AccountServant.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/ProtocolDispatch.h"

namespace content_server {
namespace {

class AccountServantTest : public ContentServerSuite {
protected:
    struct Login {
        int64_t user = 0;
        std::string ticket;
    };

    // An envelope of `cid` from `login` (the user and ticket of a signed-in app), posted on `path`.
    static core::Json post(const char* path, int64_t cid, const core::Json& request, const Login& login) {
        core::Json envelope = {
            {"cid", cid},    {"stamp", 0},        {"lc", 141}, {"user", login.user}, {"ticket", login.ticket},
            {"device", "d"}, {"request", request}};
        if (std::string(path) == ServerPaths::kMicroCloudJson) {
            envelope.update({{"api_version", 3}, {"openid", ""}});
        } else {
            envelope.update({{"condition", 0}, {"definition", 2}});
        }
        auto res = client().Post(path, envelope.dump(), "application/json");
        if (!res || res->status != 200) return nullptr;
        return core::Json::parse(res->body, nullptr, false);
    }

    // The whole sign-in as the app goes through it: the approval's redirect gives a code, the server login
    // (423) a user and ticket.
    static Login signIn() {
        const std::string approve =
            std::string(AccountServant::kApprovePath) + "?client_id=" + AccountServant::kClientId +
            "&redirect_uri=" + core::url::percentEscape(AccountServant::kRedirectUri, ":/") + "&state=true";
        auto redirect = client().Get(approve);
        if (!redirect || redirect->status != 302) return {};
        const std::string location = redirect->get_header_value("Location");
        const auto at = location.find("code=");
        if (at == std::string::npos) return {};
        const std::string code = location.substr(at + 5, location.find('&', at) - at - 5);
        const core::Json reply = post(
            ServerPaths::kStoryJson, 423,
            {{"loginmode", 1}, {"tel", ""}, {"email", ""}, {"passwd", ""}, {"code", code}}, Login{0, ""});
        if (!reply.is_object() || reply.value("ret", -1) != 0) return {};
        return {reply["response"].value("user", int64_t{0}), reply["response"].value("ticket", "")};
    }

    static std::string address(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
    }

    // GETs the address (of this server) and says whether a PNG came back.
    static bool answersPicture(const std::string& url) {
        const std::string own = address("");
        if (url.rfind(own, 0) != 0) return false;
        auto res = client().Get(url.substr(own.size()));
        return res && res->status == 200 && res->body.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
    }
};

TEST_F(AccountServantTest, TheSampleAccountsAvatarIsAPictureOfThisServerAtEverySizeTheAppAsksFor) {
    const Login login = signIn();
    ASSERT_NE(login.user, 0) << "the sign-in failed";
    const core::Json profile = post(ServerPaths::kUserJson, 702, core::Json::object(), login);
    ASSERT_TRUE(profile.is_object() && profile.value("ret", -1) == 0) << profile;
    const std::string figure = profile["response"].value("figure", "");
    EXPECT_EQ(figure, address("/figure/sample.png")) << "the address names the port the server listens on";
    for (const char* size : {"", "174", "87"}) {
        EXPECT_TRUE(answersPicture(figure + size)) << figure + size;
    }
    // The user's own page (518) shows the same avatar.
    const core::Json page = post(ServerPaths::kMicroCloudJson, 518, {{"user", login.user}}, login);
    ASSERT_TRUE(page.is_object() && page.value("ret", -1) == 0) << page;
    EXPECT_EQ(page["response"]["user"].value("figure", ""), figure);
}

TEST_F(AccountServantTest, AnUploadedAvatarIsAnsweredAsAnAddressOfThisServerThatServesIt) {
    const Login login = signIn();
    ASSERT_NE(login.user, 0) << "the sign-in failed";
    const auto picture = core::files::readAll((data() / "images" / "avatar-7.png").string());
    ASSERT_TRUE(picture);
    const std::string who = std::to_string(login.user) + "&&" + login.ticket;
    const auto sealed =
        GWCrypt::encrypt(JceByteView(reinterpret_cast<const uint8_t*>(who.data()), who.size()),
                         GWTeaKeyGenerator::teaKeyOfUploadImage());
    const std::string query =
        core::url::percentEscape(core::base64::encode(std::string(sealed.begin(), sealed.end())), "+/=");
    auto res = client().Post(std::string(AccountServant::kUploadPath) + "?" + query, *picture, "image/png");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const std::string expected = address("/figure/" + std::to_string(login.user) + ".png");
    EXPECT_EQ(res->body, expected);
    EXPECT_TRUE(answersPicture(expected + "174"));
    const core::Json profile = post(ServerPaths::kUserJson, 702, core::Json::object(), login);
    ASSERT_TRUE(profile.is_object() && profile.value("ret", -1) == 0) << profile;
    EXPECT_EQ(profile["response"].value("figure", ""), expected);
}

} // namespace
} // namespace content_server
