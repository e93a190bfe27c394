// Setting attributes: the value kept is what the attribute's coercion makes of the one given, an equal
// value changes nothing, and names are found whatever order and entity they come in.
#include <gtest/gtest.h>

#include <limits>

#include "platform/store/Context.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTestSupport.h"
#include "testing/support/TempDirTestSupport.h"

namespace store {
namespace {

// The kind and content of a value, so that an integer 1 and a real 1.0 read differently.
std::string exactly(const Value& v) {
    // The kind is put in front because the description alone may not separate an integer from an
    // equal real. JSON is what remains once the other kinds are ruled out.
    const char* kind = v.isNull()      ? "null"
                       : v.isInteger() ? "integer"
                       : v.isReal()    ? "real"
                       : v.isString()  ? "string"
                       : v.isBytes()   ? "bytes"
                                       : "json";
    return std::string(kind) + " " + v.describe();
}

TEST(ValueTest, EqualValuesAreOfOneKindOrBothNumbers) {
    struct Case {
        Value a, b;
        bool equal;
    };
    // 2^53 is where doubles stop holding every integer: 2^53 + 1 would round to 2^53, and the pair
    // below would wrongly compare equal.
    const int64_t big = int64_t(1) << 53;
    const std::vector<Case> cases = {
        {Value(), Value(), true},
        {Value(), Value(0), false},
        {Value(7), Value(int64_t(7)), true},
        {Value(7), Value(8), false},
        {Value(std::numeric_limits<int64_t>::min()), Value(std::numeric_limits<int64_t>::max()), false},
        {Value(big + 1), Value(big), false}, // integers compare exactly, not through a double
        {Value(2), Value(2.0), true},
        {Value(2.5), Value(2), false},
        {Value(2.5), Value(2.5), true},
        {Value("2"), Value(2), false},
        {Value("abc"), Value("abc"), true},
        {Value("abc"), Value("abd"), false},
        {Value(""), Value(), false},
        {Value(Bytes{1, 2}), Value(Bytes{1, 2}), true},
        {Value(Bytes{}), Value(""), false},
        {Value(core::Json{{"k", 1}}), Value(core::Json{{"k", 1}}), true},
        {Value(core::Json(1)), Value(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(exactly(c.a) + " vs " + exactly(c.b));
        // Both directions are checked because pairs of mixed kinds, such as 2 and 2.0, are listed
        // in one order only.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

// A fresh store in its own directory for each test. dir_ is declared first because the constructor
// builds the store's path from it, and so it is also destroyed after the store.
class SetValueTest : public ::testing::Test {
protected:
    SetValueTest() : store_(Store::create((dir_ / "s.sqlite").string(), testing::makeLibraryModel())) {
        ctx_ = store_->mainContext();
    }
    ~SetValueTest() override { store_->reset(); }

    testing_support::TempDir dir_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<Context> ctx_;
};

// Takes coerce() as the measure: it shows that setValue keeps the same kind and content as
// coerce() gives, not that coerce() itself is right. Nine attributes times 13 inputs make 117
// combinations.
TEST_F(SetValueTest, TheValueKeptIsWhatTheAttributeMakesOfTheOneGiven) {
    // Covers each kind of value plus integers too wide for small columns. 70000 does not fit in 16
    // bits, and 2^33 + 5 does not fit in 32, where cutting it down would leave 5.
    const std::vector<Value> inputs = {Value(),
                                       Value(0),
                                       Value(1),
                                       Value(-1),
                                       Value(70000),
                                       Value(-70000),
                                       Value(int64_t(1) << 33 | 5),
                                       Value(std::numeric_limits<int64_t>::min()),
                                       Value(2.75),
                                       Value(-0.5),
                                       Value("text"),
                                       Value(Bytes{1, 2, 3}),
                                       Value(core::Json{{"k", 1}})};
    for (const char* key :
         {"storyID", "orderby", "small", "isVideo", "score", "added", "name", "stamps", "info"}) {
        const AttributeDescription* a = ctx_->entityForName("Story")->attributeNamed(key);
        // Stops the test on an unknown name, since the pointer is dereferenced in the loop below.
        ASSERT_NE(a, nullptr) << key;
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(key) + " = " + exactly(input));
            // A new object for each input, so that a value kept from the previous input cannot
            // pass for the result of this one.
            auto o = ctx_->insertNewObject("Story");
            o->setValue(key, input);
            EXPECT_EQ(exactly(o->value(key)), exactly(a->coerce(input)));
        }
    }
}

TEST_F(SetValueTest, AnEqualValueLeavesASavedObjectUnchangedAndAnotherOneMarksItsKey) {
    auto o = ctx_->insertNewObject("Story");
    o->setValue("storyID", 5);
    // 70000 - 65536 = 4464, what is left in 16 bits.
    o->setValue("small", 70000); // kept as 4464
    o->setValue("score", 2.0);
    o->setValue("isVideo", 3); // kept as 1
    o->setValue("name", "a");
    ASSERT_TRUE(ctx_->save());

    struct Case {
        const char* key;
        Value value;
        bool changes;
    };
    // Equality is judged after coercion: small given 70000 again becomes 4464 and changes nothing,
    // while 70001 becomes 4465 and does. In the same way isVideo turns 9 into 1, the value it
    // already has. orderby was not set above, so null leaves it alone but 0 counts as a change.
    // Order matters, because a changed value is saved and is what later cases for that key are
    // compared with.
    const std::vector<Case> cases = {
        {"storyID", Value(5), false},         {"storyID", Value(5.0), false}, {"small", Value(4464), false},
        {"small", Value(70000), false},       {"score", Value(2), false},     {"isVideo", Value(9), false},
        {"isVideo", Value(true), false},      {"name", Value("a"), false},    {"storyID", Value(6), true},
        {"small", Value(70001), true},        {"score", Value(2.5), true},    {"isVideo", Value(0), true},
        {"name", Value("b"), true},           {"name", Value(), true},        {"orderby", Value(), false},
        {"orderby", Value(int64_t(0)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + exactly(c.value));
        o->setValue(c.key, c.value);
        // The object, its context and the list of changed keys must agree; a change names exactly
        // the one key that was set.
        EXPECT_EQ(o->isUpdated(), c.changes);
        EXPECT_EQ(ctx_->hasChanges(), c.changes);
        EXPECT_EQ(o->changedKeys(), c.changes ? std::vector<std::string>{c.key} : std::vector<std::string>{});
        ASSERT_TRUE(ctx_->save()); // back to unchanged for the next case
    }
}

TEST_F(SetValueTest, NamesAreFoundInAnyOrderAndForEachEntityApart) {
    // "name" is the second attribute of a story and the first of a folder: taking turns between the two,
    // going backwards and asking twice must each reach the right attribute.
    auto story = ctx_->insertNewObject("Story");
    auto folder = ctx_->insertNewObject("Folder");
    // Each round switches between the two entities, sets the story's name twice in a row and
    // returns to storyID after later attributes. A position remembered from one lookup and used
    // unchecked for the next would reach the wrong attribute.
    for (int round = 0; round < 3; ++round) {
        story->setValue("storyID", round);
        folder->setValue("name", "folder " + std::to_string(round));
        story->setValue("name", "story " + std::to_string(round));
        folder->setValue("folderType", round);
        story->setValue("name", "story again " + std::to_string(round));
        story->setValue("orderby", round + 10);
        story->setValue("storyID", round + 20);
        story->setValue("nosuch", round); // logged, ignored
        folder->setValue("innerType", round + 30);
    }
    // The last round, with round = 2, decides the values: storyID ends at 2 + 20 = 22, orderby at
    // 2 + 10 = 12 and innerType at 2 + 30 = 32.
    EXPECT_EQ(story->integer("storyID"), 22);
    EXPECT_EQ(story->string("name"), "story again 2");
    EXPECT_EQ(story->integer("orderby"), 12);
    // An unknown name reads as null, so the ignored set left nothing behind under it.
    EXPECT_TRUE(story->value("nosuch").isNull());
    EXPECT_EQ(folder->string("name"), "folder 2");
    EXPECT_EQ(folder->integer("folderType"), 2);
    EXPECT_EQ(folder->integer("innerType"), 32);
    // The save has to come before the reset, because the fetch afterwards checks the story as it
    // was stored. It also shows that the ignored name does not keep the object from being saved.
    ASSERT_TRUE(ctx_->save());
    ctx_->reset();
    auto stories = ctx_->execute(FetchRequest("Story"));
    ASSERT_TRUE(stories.ok());
    ASSERT_EQ(stories.value().size(), 1u);
    EXPECT_EQ(stories.value()[0]->string("name"), "story again 2");
    EXPECT_EQ(stories.value()[0]->integer("orderby"), 12);
}

} // namespace
} // namespace store
