// Saving a changed row: only the columns that changed are written. What is stored afterwards is read by a
// second store on the same file (its own connection), so nothing comes from the saving context's memory.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

// A value as the expected texts write it: null, 12, 1.5, "text", {"k":1}.
std::string show(const Value& v) {
    // A null value and a JSON value holding null print alike, so these tests do not tell the two
    // apart in a stored column.
    if (v.isNull() || (v.isJson() && v.toJson().is_null())) return "null";
    if (v.isReal()) {
        // Default stream formatting gives at most six significant digits and no trailing zeros:
        // 1.5 prints as 1.5 and 300.25 as 300.25, but 2.0 would print as 2, just like an integer.
        std::ostringstream out;
        out << v.toDouble();
        return out.str();
    }
    return v.describe();
}

// Holds the store whose saves are under test. Each check of the result opens another store on the
// same path through open(), so the file in dir_ is what the two sides share.
class SaveChangedColumnsTest : public ::testing::Test {
protected:
    SaveChangedColumnsTest() : store_(open()) { ctx_ = store_->mainContext(); }
    // Runs before the members are destroyed, so the store is reset while its directory still
    // exists.
    ~SaveChangedColumnsTest() override { store_->reset(); }

    // Gives a new Store on the same file at each call. The constructor already calls it to
    // initialize store_, so it may use only dir_, which is built by then.
    std::shared_ptr<Store> open() const {
        return Store::create((dir_ / "s.sqlite").string(), testing::makeLibraryModel());
    }

    // A saved story with every column this test looks at set, the story's id `id`.
    std::shared_ptr<ManagedObject> savedStory(int64_t id) {
        // The numbers follow from the id: story 1 gets orderby 11 and info {"k":1}, which is where
        // the expected texts below start from.
        auto o = ctx_->insertNewObject("Story");
        o->setValue("storyID", id);
        o->setValue("name", "story " + std::to_string(id));
        o->setValue("orderby", 10 + id);
        o->setValue("score", 1.5);
        o->setValue("small", 3);
        o->setValue("info", core::Json{{"k", id}});
        EXPECT_TRUE(ctx_->save());
        return o;
    }

    // The story `id` as a fresh connection reads it: "name|orderby|score|small|info".
    std::string stored(int64_t id) {
        // The reader is created anew at each call, so a value left in an earlier reader's context
        // cannot hide what the last save wrote.
        auto reader = open();
        FetchRequest request("Story");
        request.predicate = Key("storyID") == id;
        auto found = reader->mainContext()->execute(request);
        // Stays "missing" when the fetch fails or does not give exactly one row, so a lost or
        // doubled story shows up as a mismatch in the caller's comparison.
        std::string row = "missing";
        if (found.ok() && found.value().size() == 1) {
            auto& o = *found.value().front();
            row = show(o.value("name")) + "|" + show(o.value("orderby")) + "|" + show(o.value("score")) +
                  "|" + show(o.value("small")) + "|" + show(o.value("info"));
        }
        reader->reset();
        return row;
    }

    // Must stay declared before store_: members are built in this order, and open() reads dir_
    // while store_ is being initialized. Destruction runs the other way, so the directory goes
    // last.
    testing_support::TempDir dir_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<Context> ctx_;
};

TEST_F(SaveChangedColumnsTest, AnUpdateStoresTheChangedColumnsAndLeavesTheOthersAsStored) {
    auto o = savedStory(1);
    // Confirms the starting row first, so that a mismatch further down can be put down to an
    // update rather than to the insert.
    ASSERT_EQ(stored(1), R"("story 1"|11|1.5|3|{"k":1})");

    struct Case {
        const char* what;
        std::function<void(ManagedObject&)> change;
        const char* expected;
    };
    // The cases build on one another, since all change the same object and each is saved. The
    // orderby of 12 from the first one is expected in every later row, and the null score from the
    // third stays to the end. Reordering or removing a case means reworking the expected texts
    // after it.
    const std::vector<Case> cases = {
        {"one column", [](ManagedObject& s) { s.setValue("orderby", 12); }, R"("story 1"|12|1.5|3|{"k":1})"},
        {"a text set back to null", [](ManagedObject& s) { s.setValue("name", Value()); },
         R"(null|12|1.5|3|{"k":1})"},
        {"a number set to null", [](ManagedObject& s) { s.setValue("score", Value()); },
         R"(null|12|null|3|{"k":1})"},
        {"changed twice: the last value",
         [](ManagedObject& s) {
             s.setValue("name", "first");
             s.setValue("small", 4);
             s.setValue("name", "second");
         },
         R"("second"|12|null|4|{"k":1})"},
        {"changed and changed back",
         [](ManagedObject& s) {
             // 12 is the value already stored, so orderby ends where it began; the change to info
             // in the same save must still be written.
             s.setValue("orderby", 99);
             s.setValue("orderby", 12);
             s.setValue("info", core::Json{{"k", 2}});
         },
         R"("second"|12|null|4|{"k":2})"},
        {"a JSON value set to null", [](ManagedObject& s) { s.setValue("info", Value()); },
         R"("second"|12|null|4|null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(*o);
        ASSERT_TRUE(ctx_->save());
        EXPECT_EQ(stored(1), c.expected);
    }
}

// Guards against an update that writes the whole row. The second store still holds the name "story
// 1" when it saves orderby; writing all its columns would put that old name back over "renamed".
TEST_F(SaveChangedColumnsTest, TwoStoresChangingOtherColumnsOfOneRowKeepBothChanges) {
    savedStory(1);
    // A second store on the file loads the row, then the first one saves a change of another column.
    auto other = open();
    FetchRequest request("Story");
    request.predicate = Key("storyID") == 1;
    auto found = other->mainContext()->execute(request);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().size(), 1u);
    auto stale = found.value().front();
    // Reading the name here makes sure the second store's object holds the old value before the
    // first store saves its change.
    ASSERT_EQ(show(stale->value("name")), R"("story 1")");

    auto o = ctx_->execute(request).value().front();
    o->setValue("name", "renamed");
    ASSERT_TRUE(ctx_->save());
    stale->setValue("orderby", 50);
    ASSERT_TRUE(other->mainContext()->save());
    other->reset();

    EXPECT_EQ(stored(1), R"("renamed"|50|1.5|3|{"k":1})");
}

TEST_F(SaveChangedColumnsTest, RowsChangedInDifferentColumnsInOneSaveEachGetTheirOwn) {
    // Nine columns; story i changes the columns its number spells in bits, so the 300 stories change 300
    // different sets in one save, more than the context keeps statements for.
    struct Column {
        const char* key;
        Value before;
        std::function<Value(int)> after;
        // Must match what show() prints for the stored value. The fractions .25 and .75 are exact
        // in binary and, up to story 300, fit in six digits.
        std::function<std::string(int)> shown; // the stored value after the change
    };
    // The lambdas below capture this by reference, so it has to outlive the columns table.
    const auto n = [](int i) { return std::to_string(i); };
    // Position in this list is the bit number used below. Every new value differs in its printed
    // form from the old one; for stamps only the length is printed, so the new lengths run from 2
    // to 8 bytes against 1 before. Story 5 gets 5 % 7 + 2 = 7 bytes.
    const std::vector<Column> columns = {
        {"name", Value("n"), [&](int i) { return Value("n" + n(i)); },
         [&](int i) { return "\"n" + n(i) + "\""; }},
        {"orderby", Value(0), [](int i) { return Value(i); }, n},
        {"score", Value(0.5), [](int i) { return Value(i + 0.25); }, [&](int i) { return n(i) + ".25"; }},
        {"isVideo", Value(0), [](int) { return Value(1); }, [](int) { return "1"; }},
        {"small", Value(0), [](int i) { return Value(-i); }, [&](int i) { return "-" + n(i); }},
        {"added", Value(0.5), [](int i) { return Value(i + 0.75); }, [&](int i) { return n(i) + ".75"; }},
        {"stamps", Value(Bytes{1}), [](int i) { return Value(Bytes(size_t(i % 7 + 2), 0)); },
         [&](int i) { return n(i % 7 + 2) + " bytes"; }},
        {"info", Value(core::Json(0)), [](int i) { return Value(core::Json(i)); }, n},
        {"index", Value(0), [](int i) { return Value(i * 2); }, [&](int i) { return n(i * 2); }},
    };
    constexpr int kStories = 300;
    std::vector<std::shared_ptr<ManagedObject>> stories;
    for (int i = 1; i <= kStories; ++i) {
        auto o = ctx_->insertNewObject("Story");
        o->setValue("storyID", i);
        for (const auto& c : columns)
            o->setValue(c.key, c.before);
        stories.push_back(o);
    }
    // This save inserts all rows with their starting values, so the next one consists of updates
    // only.
    ASSERT_TRUE(ctx_->save());
    // The shift binds tighter than the mask, so this tests one bit of i. Story 5 is 101 in binary
    // and changes name and score; story 300 is 100101100 and changes score, isVideo, added and
    // index. As 300 is below 512, nine bits give each story a set of its own, and none is empty.
    for (int i = 1; i <= kStories; ++i)
        for (size_t bit = 0; bit < columns.size(); ++bit)
            if (i >> bit & 1) stories[size_t(i - 1)]->setValue(columns[bit].key, columns[bit].after(i));
    ASSERT_TRUE(ctx_->save());

    auto reader = open();
    FetchRequest request("Story");
    request.predicate = Key("storyID") >= 1;
    auto found = reader->mainContext()->execute(request);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().size(), size_t(kStories));
    for (const auto& o : found.value()) {
        // The story number comes from the row itself, so the check does not depend on the order in
        // which the fetch returns rows.
        const int i = int(o->integer("storyID"));
        SCOPED_TRACE(i);
        for (size_t bit = 0; bit < columns.size(); ++bit) {
            const auto& c = columns[bit];
            // A clear bit expects the starting value, which catches a statement built for one set
            // of columns being used for a row with another set.
            const std::string expected = i >> bit & 1 ? c.shown(i) : show(c.before);
            EXPECT_EQ(show(o->value(c.key)), expected) << c.key;
        }
    }
    reader->reset();
}

// The second save changes only the relationship and the third only the number. The final read
// needs both: number 8 shows the last update arrived, and the owner "second" shows that it did not
// disturb the relationship stored before it.
TEST_F(SaveChangedColumnsTest, AToOneChangedAloneIsStoredWithTheRowsOtherColumnsKept) {
    auto first = ctx_->insertNewObject("Owner");
    first->setValue("name", "first");
    auto second = ctx_->insertNewObject("Owner");
    second->setValue("name", "second");
    auto page = ctx_->insertNewObject("Page");
    page->setValue("number", 7);
    page->setObject("owner", first);
    ASSERT_TRUE(ctx_->save());

    page->setObject("owner", second);
    ASSERT_TRUE(ctx_->save());
    page->setValue("number", 8);
    ASSERT_TRUE(ctx_->save());

    auto reader = open();
    auto pages = reader->mainContext()->execute(FetchRequest("Page"));
    ASSERT_TRUE(pages.ok());
    ASSERT_EQ(pages.value().size(), 1u);
    EXPECT_EQ(pages.value().front()->integer("number"), 8);
    // Followed through the reader's own context, so the owner comes from the file and not from the
    // objects created above.
    auto owner = pages.value().front()->object("owner");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->string("name"), "second");
    reader->reset();
}

} // namespace
} // namespace store
