// A user's works (command 532): the entries the contest samples give the user, paged after "lastid", with
// totals over all of them; every work names the user as its author and plays the served audio.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Json.h"
#include "testing/content-server/AccountServant.h"
#include "testing/content-server/ContentServerTestSupport.h"
#include "testing/content-server/ContestCatalogue.h"

namespace content_server {
namespace {

class AuthorWorksTest : public ContentServerSuite {};

TEST_F(AuthorWorksTest, AnAuthorsWorksComePagedWithTotalsOverAllOfThem) {
    const int64_t author = ContestCatalogue::kFirstAuthor + 7;
    auto first = command(532, {{"user", author}, {"lastid", 0}, {"percount", 1}});
    ASSERT_EQ(first.value("ret", -1), 0) << first;
    const core::Json& response = first["response"];
    const int64_t total = response["total"].get<int64_t>();
    ASSERT_GE(total, 2);
    ASSERT_EQ(response["itemlist"].size(), 1u);

    // The rest of the list after the first work, and the totals the page's line shows.
    auto rest = command(532, {{"user", author}, {"lastid", response["itemlist"][0]["id"]}, {"percount", 20}});
    ASSERT_EQ(rest.value("ret", -1), 0) << rest;
    EXPECT_EQ(rest["response"]["total"], total);
    ASSERT_EQ(static_cast<int64_t>(rest["response"]["itemlist"].size()), total - 1);
    std::vector<core::Json> works{response["itemlist"][0]};
    for (const auto& w : rest["response"]["itemlist"])
        works.push_back(w);
    int64_t praise = 0, listens = 0, comments = 0, shares = 0;
    std::set<int64_t> ids;
    for (const auto& w : works) {
        EXPECT_EQ(w["user"]["id"], author);
        ids.insert(w["id"].get<int64_t>());
        praise += w["praise"].get<int64_t>();
        listens += w["count"].get<int64_t>();
        comments += w["comment_count"].get<int64_t>();
        shares += w["sharecount"].get<int64_t>();
        // The work plays: its audio is served.
        const std::string audio = w["audurl"].get<std::string>();
        const std::string path = audio.substr(audio.find('/', std::string("http://").size()));
        auto res = client().Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << path;
    }
    EXPECT_EQ(static_cast<int64_t>(ids.size()), total);
    EXPECT_EQ(response["totalpraise"], praise);
    EXPECT_EQ(response["totalcount"], listens);
    EXPECT_EQ(response["total_comment"], comments);
    EXPECT_EQ(response["total_share"], shares);
    EXPECT_GT(praise, 0);
}

TEST_F(AuthorWorksTest, AUserWithoutWorksGetsAnEmptyListAndABadRequestIsRefused) {
    auto none = command(532, {{"user", AccountServant::kSampleQuietUser}, {"lastid", 0}, {"percount", 20}});
    ASSERT_EQ(none.value("ret", -1), 0) << none;
    EXPECT_EQ(none["response"]["total"], 0);
    EXPECT_EQ(none["response"]["totalpraise"], 0);
    EXPECT_TRUE(none["response"]["itemlist"].empty());

    for (const core::Json& bad :
         {core::Json::object(), core::Json{{"user", "5001"}, {"lastid", 0}, {"percount", 20}},
          core::Json{{"user", 5001}, {"lastid", 0}},
          core::Json{{"user", 5001}, {"lastid", 0}, {"percount", 0}}}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_EQ(command(532, bad).value("ret", -1), 1);
    }
}

} // namespace
} // namespace content_server
