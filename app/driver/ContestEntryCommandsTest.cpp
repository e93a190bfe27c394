// The command mode's entry page against the local content server: opening an entry, praising it once,
// commenting (blank text refused) and the author's page from the card.
#include "app/driver/ContestEntryCommands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/account/AccountTestSupport.h"
#include "app/account/MWSomebodyHomePageController.h"
#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWCommentData.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/driver/CommandServerTestSupport.h"
#include "app/player/MWPlayerManager.h"
#include "app/shell/ShellTestSupport.h"
#include "testing/content-server/ContestCatalogue.h"

namespace contest_entry_commands_test {

// Entry ids here are the contest's number times 1000 plus the entry's place; contest 12 would give
// 12007 for place 7.
constexpr int32_t kEntry = content_server::ContestCatalogue::kRunningContest * 1000 + 7;

class ContestEntryCommandsTest : public CommandServerTest {
protected:
    // The shared comment action and player manager outlive a single test, so they are dropped
    // here, before the base class takes the server and shell down.
    void TearDown() override {
        MWPostCommentAction::destoryAction();
        MWPlayerManager::destroySharedInstance();
        CommandServerTest::TearDown();
    }
    static bool startsWith(const std::string& line, const std::string& head) {
        return line.rfind(head, 0) == 0;
    }
};

TEST_F(ContestEntryCommandsTest, OpenPraiseCommentAndTheAuthorsPage) {
    launchLater();
    // The login is written before any command runs, because the comment command is refused when
    // nobody is signed in.
    account_test::writeLoginRecord("ticket-1", "open-1", "4096");
    account_test::writeProfile("Bao");
    const std::string id = std::to_string(kEntry);
    // Five commands run in one go: the second praise repeats the first, and the last comment has
    // only blanks as its text.
    auto lines =
        run("open entry " + id + "\nentry praise\nentry praise\nentry comment 真好听\nentry comment   \n");
    const auto text = ::testing::PrintToString(lines);
    auto page = std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(top());
    ASSERT_TRUE(page) << text;
    EXPECT_EQ(page->currentRecord()->recordID, kEntry);
    // The first praise counts, the second is refused with its toast; the bar stays praised.
    auto praised = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("praised") != std::string::npos; });
    // Only the bar of a praised entry ends in "praised"; the word "praises" in each bar does not
    // match the search.
    ASSERT_NE(praised, lines.end()) << text;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("failed: entry praise: not counted (") +
                            MWEntryCounterMemory::kPraiseRepeatedToast + ")"),
              lines.end())
        << text;
    // The newest comment stands first, and it is still the accepted one, so the blank comment sent
    // after it added nothing to the list.
    EXPECT_EQ(page->entryState().itemArray.front()->storedMessage(), "真好听");
    EXPECT_GT(page->entryState().itemArray.front()->commentID, 0);
    EXPECT_EQ(lines.back(), "failed: entry comment: a comment needs some text");

    // The entry page from before is still on top, so this also shows that an entry can be opened
    // over another and lead on to the author.
    lines = run("open author " + id + "\n");
    EXPECT_EQ(lines.back(), "ok") << ::testing::PrintToString(lines);
    EXPECT_TRUE(std::dynamic_pointer_cast<MWSomebodyHomePageController>(top()));
}

TEST_F(ContestEntryCommandsTest, BadIdsAndNoPageAreRefused) {
    launchLater();
    // "x" fails as a number and "0" fails the check for an id above 0. The third case then finds
    // no entry page, which shows that the two refused opens pushed none.
    for (const auto& [command, reply] : std::vector<std::pair<std::string, std::string>>{
             {"open entry x", "failed: open entry: needs an entry id above 0"},
             {"open entry 0", "failed: open entry: needs an entry id above 0"},
             {"entry praise", "failed: entry: no entry page on top (open entry ENTRYID)"}}) {
        auto lines = run(command + "\n");
        ASSERT_FALSE(lines.empty());
        // The last line is compared because "ready" comes before the command's answer.
        EXPECT_EQ(lines.back(), reply) << command;
    }
}

} // namespace contest_entry_commands_test
