// Predicates compiled to SQL against a real database, cross-checked with the in-memory evaluation of the
// same predicate (the path that unsaved objects take).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

using Keys = std::set<int64_t>;

// Gives each test a fresh database with eight stories and two folders. Stories are named by
// storyID in the expected sets, so no test depends on the keys that the store assigns.
class PredicateTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = Store::create((dir_ / "p.sqlite").string(), testing::makeLibraryModel());
        ctx_ = store_->mainContext();
        struct Row {
            int64_t id;
            const char* name;
            double score;
            bool video;
        };
        // Each row serves some case: 1 and 2 differ in the case of their first letter, 4 starts
        // with a two-byte character, 5 has no name, 6 and 7 sort differently as text and as
        // numbers, and 8 holds quotes and SQL words.
        const Row rows[] = {{1, "Apple pie", 1.5, false}, {2, "apple tart", 2.0, true},
                            {3, "Banana", 3.0, false},    {4, "Ärger im Zoo", 4.5, false},
                            {5, nullptr, 0.0, true},      {6, "Story 10", -1, false},
                            {7, "Story 2", 7.25, false},  {8, "x'); DROP TABLE ZStory; --", 8, false}};
        for (const auto& r : rows) {
            auto s = ctx_->insertNewObject("Story");
            s->setValue("storyID", r.id);
            // Row 5 leaves the attribute unset, which is how the tests get a null name.
            if (r.name) s->setValue("name", r.name);
            s->setValue("score", r.score);
            s->setValue("isVideo", r.video);
            // Ten times the id, so a match on 40 can only be story 4.
            s->setValue("index", int(r.id * 10));
        }
        auto folder = ctx_->insertNewObject("Folder");
        folder->setValue("name", "fav");
        auto other = ctx_->insertNewObject("Folder");
        other->setValue("name", "other");
        // Saved before linking, so the stories that byStoryID() fetches below are already stored
        // rows.
        ASSERT_TRUE(ctx_->save());
        // Story 3 goes into both folders and story 2 into one, so the two folders give different
        // sets: {2, 3} and {3}.
        for (int64_t id : {2, 3})
            folder->addObject("storys", byStoryID(id));
        other->addObject("storys", byStoryID(3));
        ASSERT_TRUE(ctx_->save());
        favID_ = folder->objectID();
        otherID_ = other->objectID();
    }

    std::shared_ptr<ManagedObject> byStoryID(int64_t id) {
        FetchRequest r("Story");
        r.predicate = Key("storyID") == id;
        auto found = ctx_->execute(r);
        EXPECT_TRUE(found.ok());
        // at() throws when nothing was found, so a missing story ends the test here instead of
        // reading past the end.
        return found.value().at(0);
    }

    // Runs the predicate through a fetch. A failed fetch is reported and then gives an empty set,
    // so a case that expects no rows cannot pass because of an error.
    Keys fetchKeys(const Predicate& p) {
        FetchRequest r("Story");
        r.predicate = p;
        auto found = ctx_->execute(r);
        EXPECT_TRUE(found.ok()) << p.describe() << ": " << (found.ok() ? "" : found.error().describe());
        Keys out;
        if (found)
            for (auto& o : found.value())
                out.insert(o->integer("storyID"));
        return out;
    }

    // Fetches the stories without a condition and filters them with evaluate(), so the predicate's
    // SQL plays no part in this answer.
    Keys evaluateKeys(const Predicate& p) {
        FetchRequest all("Story");
        Keys out;
        auto everything = ctx_->execute(all).value();
        for (auto& o : everything)
            if (p.evaluate(*o)) out.insert(o->integer("storyID"));
        return out;
    }

    // Declared before the store and context because members are destroyed in reverse order: both
    // let go of the database before the directory object is destroyed.
    testing_support::TempDir dir_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<Context> ctx_;
    ObjectID favID_, otherID_;
};

TEST_F(PredicateTest, SqlAndMemoryAgreeOnEveryOperator) {
    struct Case {
        const char* what;
        Predicate predicate;
        Keys expected;
    };
    // Expected sets are written out by hand, so a mistake shared by both paths still shows. For
    // name < "C", "apple tart" starts with byte 0x61 and the name of story 4 with 0xC3, both above
    // 0x43, which leaves 1 and 3. Story 5 fails that ordering because its name is null, and so it
    // appears in the negated case.
    const Case cases[] = {
        {"== integer", Key("storyID") == 3, {3}},
        {"== real on integer", Key("storyID") == 3.5, {}},
        {"== text on integer never matches", Key("storyID") == "3", {}},
        {"!= includes null", Key("name") != "Banana", {1, 2, 4, 5, 6, 7, 8}},
        {"== nil", Key("name") == nullptr, {5}},
        {"!= nil", Key("name") != nullptr, {1, 2, 3, 4, 6, 7, 8}},
        {"<", Key("score") < 2.0, {1, 5, 6}},
        {"<=", Key("score") <= 2, {1, 2, 5, 6}},
        {">", Key("score") > 4.5, {7, 8}},
        {">=", Key("storyID") >= 7, {7, 8}},
        {"string ordering by bytes", Key("name") < "C", {1, 3}},
        {"bool", Key("isVideo") == true, {2, 5}},
        {"IN", Key("storyID").in({1, 4, 99}), {1, 4}},
        {"IN empty", Key("storyID").in({}), {}},
        {"IN with nil", Key("name").in({Value(), "Banana"}), {3}},
        {"BEGINSWITH", Key("name").beginsWith("apple"), {2}},
        {"BEGINSWITH[c]", Key("name").beginsWith("APPLE", kCaseInsensitive), {1, 2}},
        {"BEGINSWITH empty", Key("name").beginsWith(""), {1, 2, 3, 4, 6, 7, 8}},
        {"ENDSWITH", Key("name").endsWith("10"), {6}},
        {"ENDSWITH multibyte", Key("name").endsWith("im Zoo"), {4}},
        {"CONTAINS", Key("name").contains("an"), {3}},
        {"CONTAINS[c] non-ASCII", Key("name").contains("ärger", kCaseInsensitive), {4}},
        {"CONTAINS quote text is data", Key("name").contains("'); DROP"), {8}},
        {"==[c]", Key("name").equals("BANANA", kCaseInsensitive), {3}},
        {"AND", Key("score") > 1 && Key("isVideo") == false, {1, 3, 4, 7, 8}},
        {"OR", Key("storyID") == 1 || Key("name") == "Banana", {1, 3}},
        {"NOT over null", !(Key("name") == "Banana"), {1, 2, 4, 5, 6, 7, 8}},
        {"NOT of ordering over null column", !(Key("name") < "C"), {2, 4, 5, 6, 7, 8}},
        {"keyword column", Key("index") == 40, {4}},
        {"TRUE", Predicate::truePredicate(), {1, 2, 3, 4, 5, 6, 7, 8}},
        {"FALSE", Predicate::falsePredicate(), {}},
        {"to-many CONTAINS object", Key("folders").contains(favID_), {2, 3}},
        {"to-many CONTAINS other", Key("folders").contains(otherID_), {3}},
        {"to-many IN objects", Key("folders").inObjects({favID_, otherID_}), {2, 3}},
        {"NOT CONTAINS", !Key("folders").contains(favID_), {1, 4, 5, 6, 7, 8}},
        {"empty to-many", Key("folders") == ObjectID{}, {1, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.predicate.describe());
        // Both paths are held to the same set; the trace above names the case when either differs.
        EXPECT_EQ(fetchKeys(c.predicate), c.expected);
        EXPECT_EQ(evaluateKeys(c.predicate), c.expected);
    }
    // The text that looked like SQL stayed data: the table is still there, whole.
    EXPECT_EQ(ctx_->count(FetchRequest("Story")).value(), 8u);
}

TEST_F(PredicateTest, SelfAndObjectComparisons) {
    auto three = byStoryID(3);
    FetchRequest r("Story");
    r.predicate = self() == three->objectID();
    auto found = ctx_->execute(r).value();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], three); // identity: the same object as before

    // Asks the relationship from its other end. Both folders contain story 3, so only the name
    // condition brings the result down to one.
    FetchRequest f("Folder");
    f.predicate = Key("storys").contains(three->objectID()) && Key("name") == "other";
    EXPECT_EQ(ctx_->execute(f).value().size(), 1u);
}

TEST_F(PredicateTest, UnknownNamesAreErrorsNotSql) {
    // The names in the first two match no attribute. CONTAINS is refused because storyID is not
    // text. The last compares "folders" with a plain value, so it is looked up as an attribute,
    // not as a relationship.
    for (const auto& p : {Key("nosuch") == 1, Key("name; DROP TABLE ZStory") == 1, Key("scratch") == 1,
                          Key("storyID").contains("1"), Key("folders") < 3}) {
        FetchRequest r("Story");
        r.predicate = p;
        auto result = ctx_->execute(r);
        EXPECT_FALSE(result.ok()) << p.describe();
    }
    FetchRequest bad("Story");
    // Sort keys are names too: this one would close its own quotes and change the ordering if it
    // were copied into the SQL.
    bad.sortDescriptors = {{"name\" DESC --"}};
    EXPECT_FALSE(ctx_->execute(bad).ok());
    EXPECT_FALSE(ctx_->execute(FetchRequest("NoEntity")).ok());
    EXPECT_EQ(ctx_->count(FetchRequest("Story")).value(), 8u);
}

TEST_F(PredicateTest, SortingLimitsAndLocalizedCompare) {
    FetchRequest r("Story");
    // Selects stories 6 and 7, whose names differ only in the number at the end.
    r.predicate = Key("name").beginsWith("Story");
    r.sortDescriptors = {{"name", true, Comparison::LocalizedStandard}};
    auto sorted = ctx_->execute(r).value();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0]->string("name"), "Story 2"); // numbers compare as numbers
    EXPECT_EQ(sorted[1]->string("name"), "Story 10");

    // By bytes "1" comes before "2", so "Story 10" now leads.
    r.sortDescriptors = {{"name", true, Comparison::Default}};
    EXPECT_EQ(ctx_->execute(r).value()[0]->string("name"), "Story 10");

    // Scores from the top are 8, 7.25 and 4.5, for stories 8, 7 and 4. Skipping one and taking two
    // leaves 7 and 4.
    FetchRequest page("Story");
    page.sortDescriptors = {{"score", false}};
    page.fetchLimit = 2;
    page.fetchOffset = 1;
    auto got = ctx_->execute(page).value();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->integer("storyID"), 7);
    EXPECT_EQ(got[1]->integer("storyID"), 4);

    // The same request with pending changes goes through the in-memory path and must agree.
    auto extra = ctx_->insertNewObject("Story");
    extra->setValue("storyID", 100);
    // 7.5 falls between 8 and 7.25, so the unsaved story takes second place and pushes story 4 off
    // the page.
    extra->setValue("score", 7.5);
    got = ctx_->execute(page).value();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->integer("storyID"), 100);
    EXPECT_EQ(got[1]->integer("storyID"), 7);
    // count() respects the limit and offset as well: nine stories match, but the page holds two.
    // Without a page, the count below includes the unsaved story.
    EXPECT_EQ(ctx_->count(page).value(), 2u);
    EXPECT_EQ(ctx_->count(FetchRequest("Story")).value(), 9u);
}

} // namespace
} // namespace store
