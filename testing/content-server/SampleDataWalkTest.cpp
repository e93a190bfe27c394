// The contest side of the sample data holds together as the app walks it: every answer's ids and addresses,
// followed through the server's own answers, lead somewhere. From the contest list (514) to each contest's
// rank lists (515, every type), from the rank classes (538) to their items (539), from the business items
// (427) and the reference recordings (536): every entry's counters (511) answer, every author's page (518)
// and works (532) answer and list the entry's author, every picture address answers a PNG and every audio
// address an MP3 that plays for more than a moment.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/core/Json.h"
#include "testing/content-server/ContentServerTestSupport.h"

namespace content_server {
namespace {

class SampleDataWalkTest : public ContentServerSuite {
protected:
    // The path of a served address ("http://host:port/a/b?q" → "/a/b?q"); empty for another host.
    static std::string servedPath(const std::string& url) {
        const std::string base = server_->baseUrl();
        if (url.rfind(base, 0) != 0) return {};
        return url.substr(base.size());
    }

    // The body at a served address, fetched once (nothing when it was fetched before or did not answer; a
    // failure names the address and where it was found).
    std::optional<std::string> fetchOnce(const std::string& url, const std::string& where) {
        if (!checked_.insert(url).second) return std::nullopt;
        const std::string path = servedPath(url);
        EXPECT_FALSE(path.empty()) << where << ": " << url << " is not the server's";
        if (path.empty()) return std::nullopt;
        auto res = client().Get(path);
        EXPECT_TRUE(res && res->status == 200) << where << ": " << url;
        if (!res || res->status != 200) return std::nullopt;
        return res->body;
    }
    void expectPicture(const std::string& url, const std::string& where) {
        if (auto body = fetchOnce(url, where))
            EXPECT_EQ(body->rfind("\x89PNG\r\n\x1a\n", 0), 0u) << where << ": " << url << " is no PNG";
    }
    void expectAudio(const std::string& url, const std::string& where) {
        if (auto body = fetchOnce(url, where)) {
            const DecodedMp3 decoded = decodeMp3(*body);
            EXPECT_FALSE(decoded.failed) << where << ": " << url;
            EXPECT_GT(decoded.seconds, 1.0) << where << ": " << url;
        }
    }

    static core::Json ok(const core::Json& reply, const std::string& what) {
        if (!reply.is_object()) {
            ADD_FAILURE() << what << ": no reply object";
            return core::Json::object();
        }
        EXPECT_EQ(reply.value("ret", -1), 0) << what << ": " << reply.dump().substr(0, 300);
        return reply.value("response", core::Json::object());
    }

    // An entry as the lists give it: its pictures (with the sizes the app appends), audio, counters,
    // author page and works.
    void walkEntry(const core::Json& e, const std::string& where) {
        const int64_t id = e.value("id", int64_t{0});
        const std::string here = where + " entry " + std::to_string(id);
        if (!entries_.insert(id).second) return;
        expectPicture(e.value("picurl", "") + "180", here);
        expectPicture(e.value("zoompicurl", "") + "640", here);
        expectAudio(e.value("audurl", ""), here);
        ok(command(511, {{"id", id}}), here + " counters");
        const core::Json& user = e.value("user", core::Json::object());
        const int64_t author = user.value("id", int64_t{0});
        ASSERT_NE(author, 0) << here << " has no author";
        walkAuthor(author, here);
        EXPECT_TRUE(worksOf_[author].count(id)) << here << " is not among its author's works";
    }

    void walkAuthor(int64_t author, const std::string& where) {
        if (worksOf_.count(author)) return;
        auto& works = worksOf_[author];
        const std::string here = where + " author " + std::to_string(author);
        const core::Json profile = ok(command(518, {{"user", author}}), here + " page");
        if (const auto figure = profile.value("user", core::Json::object()).value("figure", "");
            !figure.empty())
            expectPicture(figure, here);
        const core::Json list = ok(command(532, {{"user", author}, {"lastid", 0}, {"percount", 200}}), here);
        for (const auto& w : list.value("itemlist", core::Json::array())) {
            works.insert(w.value("id", int64_t{0}));
            EXPECT_EQ(w["user"].value("id", int64_t{0}), author) << here;
        }
        EXPECT_EQ(static_cast<int64_t>(works.size()), list.value("total", int64_t{-1})) << here;
    }

    std::set<std::string> checked_;
    std::set<int64_t> entries_;
    std::map<int64_t, std::set<int64_t>> worksOf_;
};

TEST_F(SampleDataWalkTest, EveryContestAnswerLeadsToEntriesAuthorsPicturesAndAudioThatAreThere) {
    const core::Json contests = ok(command(514, {{"lastid", 0}, {"percount", 50}}), "contest list");
    ASSERT_FALSE(contests.value("itemlist", core::Json::array()).empty());
    for (const auto& c : contests["itemlist"]) {
        const int64_t contest = c.value("id", int64_t{0});
        const std::string here = "contest " + std::to_string(contest);
        expectPicture(c.value("pic", ""), here);
        for (int type : {1, 2, 3}) {
            const core::Json ranks = ok(
                command(515, {{"gameid", contest}, {"type", type}, {"lastid", 0}, {"percount", 100}}), here);
            for (const auto& e : ranks.value("itemlist", core::Json::array()))
                walkEntry(e, here + " rank " + std::to_string(type));
        }
        for (const auto& s : ok(command(536, {{"gameid", contest}}), here + " reference")
                                 .value("storys", core::Json::array())) {
            expectAudio(s.value("hstory", ""), here + " reference " + s.value("name", ""));
            expectPicture(s.value("spic", ""), here + " reference " + s.value("name", ""));
        }
    }
    const core::Json classes = ok(command(538, {{"lastid", 0}, {"percount", 20}}), "rank classes");
    ASSERT_FALSE(classes.value("itemlist", core::Json::array()).empty());
    for (const auto& c : classes["itemlist"]) {
        const int64_t id = c.value("id", int64_t{0});
        const std::string here = "rank class " + std::to_string(id);
        expectPicture(c.value("pic", ""), here);
        const core::Json reply = command(539, {{"id", id}, {"lastid", 0}, {"percount", 100}});
        const core::Json items = ok(reply, here);
        for (const auto& item : items.value("itemlist", core::Json::array())) {
            if (items.value("ctype", 1) == 2) {
                expectPicture(item.value("figure", ""), here);
                walkAuthor(item.value("id", int64_t{0}), here);
            } else {
                walkEntry(item, here);
            }
        }
    }
    for (int type : {2, 3}) {
        for (const auto& b :
             ok(command(427, {{"type", type}}), "business items").value("itemlist", core::Json::array()))
            expectPicture(b.value("img", ""), "business item " + b.value("title", ""));
    }
    EXPECT_GT(entries_.size(), 100u);
    EXPECT_GT(worksOf_.size(), 10u);
}

} // namespace
} // namespace content_server
