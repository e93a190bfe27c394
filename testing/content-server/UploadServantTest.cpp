// The content server's own upload list: a recording accepted by the 501 upload joins its author's list
// (command 508), newest first, and leaves it when command 534 deletes it; another user's uploads and
// refused uploads never appear.
#include "testing/content-server/UploadServant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/Digest.h"
#include "platform/core/Gzip.h"
#include "platform/core/Json.h"
#include "testing/content-server/ContentServerTestSupport.h"

namespace content_server {
namespace {

class UploadServantTest : public ServantSuite {
protected:
    // Uploads `file` as `user`'s recording `name`; the server's id, or 0 when it was refused.
    static int64_t upload(int64_t user, const std::string& name, const std::string& file,
                          bool matchingSize = true) {
        const core::Json envelope = {{"cid", 501},
                                     {"lc", 141},
                                     {"stamp", 0u},
                                     {"api_version", 4},
                                     {"user", user},
                                     {"definition", 1},
                                     {"device", "d"},
                                     {"ticket", "t"},
                                     {"openid", "o"},
                                     {"request",
                                      {{"story",
                                        {{"seconds", 3},
                                         {"ctime", 1400000000},
                                         {"utime", 1400000000},
                                         {"share", 1},
                                         {"size", matchingSize ? file.size() : file.size() + 1},
                                         {"name", name},
                                         {"md5", core::digest::md5Hex(file)},
                                         {"sha", core::digest::sha1Hex(file)}}}}}};
        const std::string boundary = "----KidsFormBoundary";
        const std::string body = boundary + "\r\nContent-Disposition: form-data;name=\"msg\"\r\n\r\n" +
                                 seal(core::gzip(envelope.dump())) + "\r\n" + boundary + "--\r\n" +
                                 "Content-Disposition: form-data;name=\"audio\";filename=\"" + name +
                                 ".mp3\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file;
        auto res = client().Post(UploadServant::kUploadPath, body, "multipart/form-data");
        if (!res) return 0;
        auto reply = core::Json::parse(res->body, nullptr, false);
        if (!reply.is_object() || reply.value("ret", -1) != 0) return 0;
        return reply["response"].value("id", int64_t{0});
    }
    // A signed-in command of the micro-cloud services, sealed as the app sends it; the reply.
    static core::Json command(int64_t cid, int64_t user, const core::Json& request) {
        return ContentServerSuite::command(cid, request, {.user = user, .apiVersion = 4, .sealed = true});
    }
    // The ids of the user's own upload list, in the server's order.
    static std::vector<int64_t> ownList(int64_t user) {
        auto reply = command(508, user, {{"lastid", 0}, {"percount", 99}});
        EXPECT_EQ(reply.value("ret", -1), 0) << reply.dump();
        std::vector<int64_t> ids;
        for (const auto& item : reply["response"]["itemlist"])
            ids.push_back(item["id"].get<int64_t>());
        EXPECT_EQ(reply["response"]["total"].get<size_t>(), ids.size());
        return ids;
    }
};

TEST_F(UploadServantTest, AcceptedUploadsJoinTheirAuthorsListUntilTheyAreDeleted) {
    constexpr int64_t kUser = 4096, kOther = 5120;
    const int64_t first = upload(kUser, "a", std::string(300, 'a'));
    const int64_t second = upload(kUser, "b", std::string(300, 'b'));
    const int64_t others = upload(kOther, "c", std::string(300, 'c'));
    EXPECT_EQ(upload(kUser, "d", std::string(300, 'd'), false), 0) << "a refused upload";
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(others, 0);

    auto mine = ownList(kUser);
    ASSERT_GE(mine.size(), 2u);
    EXPECT_EQ(mine[0], second) << "newest first";
    EXPECT_EQ(mine[1], first);
    EXPECT_EQ(std::count(mine.begin(), mine.end(), others), 0);
    const auto entry = command(508, kUser, {{"lastid", 0}, {"percount", 99}})["response"]["itemlist"][0];
    EXPECT_EQ(entry["name"], "b");
    EXPECT_EQ(entry["state"], 2) << "under review";

    EXPECT_EQ(command(534, kUser, {{"id", first}}).value("ret", -1), 0);
    mine = ownList(kUser);
    EXPECT_EQ(std::count(mine.begin(), mine.end(), first), 0);
    EXPECT_EQ(mine[0], second);
    EXPECT_EQ(ownList(kOther)[0], others);
}

TEST_F(UploadServantTest, AnAcceptedUploadIsHeardAndSharedAtTheAddressesItsEntryNames) {
    constexpr int64_t kUser = 6144;
    const std::string file(500, 'm');
    const int64_t id = upload(kUser, "小熊", file);
    ASSERT_NE(id, 0);
    const auto reply = command(508, kUser, {{"lastid", 0}, {"percount", 99}});
    const auto entry = reply["response"]["itemlist"][0];
    ASSERT_EQ(entry["id"], id);
    const std::string audio = "/upload/" + std::to_string(id) + ".mp3";
    // The folder as the lists give it under their domain, scrambled: the app unscrambles it and appends
    // "/<id>.mp3" (given as the file's own path, the app made an address that answered 404).
    EXPECT_EQ(entry["audurl"], "adloup");
    EXPECT_EQ(reply["domain"], "127.0.0.1:" + std::to_string(server_->port()));
    auto heard = client().Get(audio);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->status, 200);
    EXPECT_EQ(heard->body, file);

    const std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
    const std::string page = "/upload/" + std::to_string(id) + ".html";
    EXPECT_EQ(entry["shareurl"], base + page);
    auto shared = client().Get(page);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->status, 200);
    EXPECT_NE(shared->body.find("src=\"" + std::to_string(id) + ".mp3\""), std::string::npos) << shared->body;
}

} // namespace
} // namespace content_server
