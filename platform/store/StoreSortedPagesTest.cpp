// Reading a long entity a page at a time: an index over several attributes is made in the file (and a
// model naming an attribute it lacks is refused), a sorted page walks it instead of sorting every row, and
// a count that leaves pending changes out reads the file, not every row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

std::shared_ptr<Model> pagedModel() {
    auto m = testing::makeLibraryModel();
    m->entity("Story").index("score").compoundIndex({"orderby", "storyID"});
    return m;
}

// The SQLite answer of `sql` on the file (a fresh read-only connection), one text per row.
std::vector<std::string> sqliteRows(const std::string& file, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string row;
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const auto* text = sqlite3_column_text(st, c);
                    row += (c ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

TEST(StoreSortedPagesTest, ACompoundIndexIsMadeInTheFileAndAnUnknownAttributeIsRefused) {
    testing_support::TempDir dir;
    const std::string path = (dir / "paged.sqlite").string();
    auto store = Store::create(path, pagedModel());
    ASSERT_TRUE(store->open());
    EXPECT_EQ(sqliteRows(path, "SELECT name FROM pragma_index_info('ZStory_orderby_storyID') ORDER BY seqno"),
              (std::vector<std::string>{"orderby", "storyID"}));
    EXPECT_EQ(sqliteRows(path, "SELECT name FROM pragma_index_info('ZStory_score')"),
              std::vector<std::string>{"score"});

    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"orderby", "nope"}, std::vector<std::string>{"scratch"}, {}}) {
        auto bad = testing::makeLibraryModel("Bad");
        bad->entity("Story").compoundIndex(names);
        EXPECT_FALSE(bad->finalize()) << (names.empty() ? std::string("(none)") : names.back());
    }
}

TEST(StoreSortedPagesTest, ASortedPageWalksTheIndexAndACountCanLeavePendingChangesOut) {
    testing_support::TempDir dir;
    const std::string path = (dir / "paged.sqlite").string();
    auto store = Store::create(path, pagedModel());
    auto context = store->mainContext();
    std::vector<std::string> attributes = {"storyID", "orderby"};
    std::vector<Value> values;
    for (int64_t id = 1; id <= 200; ++id) {
        values.emplace_back(id);
        values.emplace_back(id % 7);
    }
    ASSERT_TRUE(context->insertRows("Story", attributes, values));

    FetchRequest request("Story");
    request.sortDescriptors = {{"orderby", false}, {"storyID", false}};
    request.fetchOffset = 3;
    request.fetchLimit = 4;
    auto page = context->execute(request);
    ASSERT_TRUE(page);
    std::vector<int64_t> ids;
    for (const auto& o : page.value())
        ids.push_back(o->value("storyID").toInteger());
    // orderby 6: 195, 188, 181, 174, 167, ...
    EXPECT_EQ(ids, (std::vector<int64_t>{174, 167, 160, 153}));
    // The same order as SQLite plans it: the index gives it, nothing sorts every row.
    const auto plan =
        sqliteRows(path, "EXPLAIN QUERY PLAN SELECT Z_PK FROM ZStory t0 ORDER BY t0.\"orderby\" "
                         "DESC, t0.\"storyID\" DESC, t0.Z_PK ASC LIMIT 4 OFFSET 3");
    std::string planText;
    for (const auto& row : plan)
        planText += row + "\n";
    EXPECT_NE(planText.find("ZStory_orderby_storyID"), std::string::npos) << planText;

    // A new object not yet saved: counted with pending changes, left out without.
    ASSERT_TRUE(context->insertNewObject("Story"));
    FetchRequest all("Story");
    EXPECT_EQ(context->count(all).value(), 201u);
    all.includesPendingChanges = false;
    EXPECT_EQ(context->count(all).value(), 200u);
}

} // namespace
} // namespace store
