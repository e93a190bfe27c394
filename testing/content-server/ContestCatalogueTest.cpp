// The contest sample set: contest states around the given time, rank orders and paging.
#include <gtest/gtest.h>

#include "testing/content-server/ContestCatalogue.h"

namespace content_server {
namespace {

TEST(ContestCatalogueTest, ContestsRunEndAndComeAroundTheServerTime) {
    const double now = 1500000000.5;
    ContestCatalogue catalogue(now, "http://h/a.mp3");
    auto contests = catalogue.contests();
    ASSERT_EQ(contests.size(), 3u);
    auto running = [&](const core::Json& c) {
        return c["begin"].get<double>() <= now && now <= c["end"].get<double>();
    };
    EXPECT_TRUE(running(contests[0]));
    EXPECT_LT(contests[1]["end"].get<double>(), now);
    EXPECT_GT(contests[2]["begin"].get<double>(), now);
}

// The crawler and the tour run the app on a manual clock from 2014-05-01 12:00 against a server that keeps
// the real time: the first contest must be running for both, or a tap on it opens the detail page of a
// contest still to come and its contest page is never reached.
TEST(ContestCatalogueTest, FirstContestRunsForAClientClockYearsBehind) {
    const double clientNow = 1398916800; // 2014-05-01 12:00 in Shanghai
    for (double serverNow : {clientNow, clientNow + 3 * 86400.0, 1781000000.0}) {
        auto first = ContestCatalogue(serverNow, "").contests()[0];
        for (double now : {clientNow, serverNow}) {
            EXPECT_LE(first["begin"].get<double>(), now) << serverNow;
            EXPECT_GE(first["end"].get<double>(), now) << serverNow;
        }
    }
}

TEST(ContestCatalogueTest, RankOrdersAndPages) {
    ContestCatalogue catalogue(1500000000, "http://h/a.mp3");
    for (int wire : {1, 2, 3}) {
        const char* key = wire == 3 ? "ctime" : "gpraise";
        auto items = catalogue.rankedEntries(ContestCatalogue::kRunningContest, wire);
        ASSERT_EQ(items.size(), static_cast<size_t>(ContestCatalogue::kEntriesPerContest));
        for (size_t i = 1; i < items.size(); ++i) {
            EXPECT_GE(items[i - 1][key], items[i][key]) << wire;
            // The overall ranking shows the contest praise it ranks by; equal praise goes by listens.
            if (wire == 1 && items[i - 1]["gpraise"] == items[i]["gpraise"])
                EXPECT_GE(items[i - 1]["gcount"], items[i]["gcount"]);
        }
    }
    EXPECT_TRUE(catalogue.rankedEntries(999, 1).empty());

    auto items = catalogue.rankedEntries(ContestCatalogue::kRunningContest, 3);
    struct Case {
        int64_t lastID, count;
        size_t size;
        size_t firstIndex;
    };
    const int64_t third = items[2]["id"].get<int64_t>();
    for (const Case& c : {Case{0, 10, 10, 0}, Case{third, 5, 5, 3}, Case{123456, 5, 5, 0},
                          Case{items.back()["id"].get<int64_t>(), 5, 0, 0}, Case{0, 0, 0, 0}}) {
        auto page = ContestCatalogue::page(items, c.lastID, c.count);
        ASSERT_EQ(page.size(), c.size) << c.lastID;
        if (c.size) {
            EXPECT_EQ(page[0], items[c.firstIndex]);
        }
    }
}

} // namespace
} // namespace content_server
