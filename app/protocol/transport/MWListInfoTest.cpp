// The list result's entries handed out shared: a holder's entries stay as they were while the list goes on
// (pages appended, cleared, replaced, the list copied), and reading them copies nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/protocol/transport/MWListInfo.h"

namespace {

MWCacheValue entry(const std::string& name) {
    return MWCacheValue(std::make_shared<std::string>(name));
}

std::vector<std::string> names(const MWListInfo::Entries& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(*e.as<std::string>());
    }
    return out;
}

TEST(MWListInfoTest, SharedEntriesStayAsTheyWereWhileTheListChanges) {
    struct Case {
        const char* what;
        std::function<void(MWListInfo&)> change;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases = {
        {"a page appended", [](MWListInfo& l) { l.editableResult().push_back(entry("c")); }, {"a", "b", "c"}},
        {"cleared", [](MWListInfo& l) { l.editableResult().clear(); }, {}},
        {"an entry replaced", [](MWListInfo& l) { l.editableResult()[0] = entry("z"); }, {"z", "b"}},
        {"set anew", [](MWListInfo& l) { l.setResult({entry("x")}); }, {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MWListInfo list;
        list.setResult({entry("a"), entry("b")});
        auto held = list.sharedResult();
        c.change(list);
        EXPECT_EQ(names(*held), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(names(list.result()), c.after);
        // The next holder gets the list as it is now.
        EXPECT_EQ(names(*list.sharedResult()), c.after);
    }
}

TEST(MWListInfoTest, ReadingAndWritingUnsharedEntriesCopiesNothing) {
    MWListInfo list;
    EXPECT_EQ(list.sharedResult(), nullptr);
    EXPECT_TRUE(list.result().empty());
    EXPECT_EQ(list.countInDataManager(), 0);

    list.editableResult().push_back(entry("a")); // the first write makes the entries
    const MWListInfo::Entries* entries = &list.result();
    EXPECT_EQ(list.sharedResult().get(), entries);
    EXPECT_EQ(list.sharedResult().get(), entries) << "every holder shares the one list";
    {
        auto held = list.sharedResult();
        EXPECT_EQ(&list.result(), entries) << "a read of shared entries copies nothing";
    }
    list.editableResult().push_back(entry("b")); // no holder left: written in place
    EXPECT_EQ(&list.result(), entries);
    EXPECT_EQ(list.countInDataManager(), 2);
}

TEST(MWListInfoTest, ACopiedListWritesItsOwnEntries) {
    MWListInfo list;
    list.setResult({entry("a")});
    MWListInfo copy = list;
    copy.editableResult().push_back(entry("b"));
    list.editableResult().push_back(entry("c"));
    EXPECT_EQ(names(list.result()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names(copy.result()), (std::vector<std::string>{"a", "b"}));
}

} // namespace
