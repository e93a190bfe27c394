// The content server's photo-wall upload check: only an enciphered query whose digests match a JPEG body
// stores a photo; forged, mismatched or malformed uploads are refused and store nothing.
#include "testing/content-server/PhotoWallServant.h"

#include <gtest/gtest.h>

#include "platform/core/Base64.h"
#include "platform/core/Config.h"
#include "platform/core/Digest.h"
#include "platform/core/Json.h"
#include "platform/core/Url.h"
#include "testing/content-server/ContentServerTestSupport.h"

namespace content_server {
namespace {

class PhotoWallServantTest : public ServantSuite {
protected:
    // The "path" value for the text, enciphered with `key`.
    static std::string query(const std::string& text, const std::string& key) {
        return core::base64::encode(seal(text, key));
    }
    static std::string fields(const std::string& user, const std::string& body) {
        return "user=" + user + "&ticket=t&md5=" + core::digest::md5Hex(body) +
               "&sha=" + core::digest::sha1Hex(body);
    }
    static core::Json post(const std::string& pathValue, const std::string& body) {
        auto res = client().Post(std::string(PhotoWallServant::kUploadPath) +
                                     "?path=" + core::url::percentEscape(pathValue, "+/="),
                                 body, "image/jpeg");
        if (!res) return nullptr;
        return core::Json::parse(res->body, nullptr, false);
    }
};

TEST_F(PhotoWallServantTest, OnlyAnUploadWithMatchingDigestsOfAJpegIsStored) {
    const std::string cid = core::Config::shared().string("tea.key.cid");
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(100, 'j');
    const std::string png = std::string("\x89PNG", 4) + std::string(100, 'p');
    struct Case {
        const char* what;
        std::string pathValue;
        std::string body;
        int64_t ret;
    };
    const Case cases[] = {
        {"digests of another body", query(fields("9", jpeg + "x"), cid), jpeg, 1},
        {"enciphered with another key", query(fields("9", jpeg), "0123456789abcdef"), jpeg, 1},
        {"not Base64", "!!!", jpeg, 1},
        {"no user", query(fields("", jpeg), cid), jpeg, 1},
        {"not a JPEG", query(fields("9", png), cid), png, 1},
        {"empty body", query(fields("9", ""), cid), "", 1},
        {"a good upload", query(fields("9", jpeg), cid), jpeg, 0},
    };
    for (const auto& c : cases) {
        auto reply = post(c.pathValue, c.body);
        ASSERT_TRUE(reply.is_object()) << c.what;
        EXPECT_EQ(reply["ret"], c.ret) << c.what;
        EXPECT_EQ(PhotoWallServant::shared().photos(9).size(), c.ret == 0 ? 1u : 0u) << c.what;
    }
    auto photos = PhotoWallServant::shared().photos(9);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_TRUE(photos[0].cover) << "the first photo is the cover";
}

} // namespace
} // namespace content_server
