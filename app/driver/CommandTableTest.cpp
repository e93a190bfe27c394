// The command table: the dispatcher refuses a line with the wrong number of words before its handler runs,
// and the help and the README's list are printed from the table without losing a word of it.
#include "app/driver/CommandTable.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/shell/ShellTestSupport.h"

namespace {

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

TEST(CommandTableTest, ArgumentCountsAreCheckedBeforeAHandlerRuns) {
    struct Case {
        const char* line;
        const char* refused; // null: the count is right
    };
    const Case cases[] = {
        {"back", nullptr},
        {"back now", "back: takes no argument"},
        {"quit now", "quit: takes no argument"},
        {"tab", nullptr},
        {"tab 2", nullptr},
        {"tab 1 2", "tab: takes at most 1 argument"},
        {"wait 1 2", "wait: takes at most 1 argument"},
        {"row 0", "row: needs SECTION ROW"},
        {"row 0 1", nullptr},
        {"row 0 1 2", "row: takes at most 2 arguments"},
        // Commands whose own words for a missing argument were part of their answers keep them.
        {"play", "play: story ids are missing"},
        {"play   ", "play: story ids are missing"},
        {"play 1001 1002 1003", nullptr},
        {"download", "download: story ids are missing"},
        {"tap", "tap needs a text or a tag"},
        {"tap 保 存", nullptr}, // free text runs to the end of the line
        {"png", "png needs a path"},
        {"setting wifionly", "setting needs a switch and on or off"},
        {"setting wifionly on now", "setting: takes at most 2 arguments"},
        {"upload", "upload needs a recording's name, list or pauseall"},
        {"link", "link: the address is missing"},
        // Sub-command families answer a missing or unknown sub-command themselves.
        {"open", nullptr},
        {"type", nullptr},
        {"contest", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto [name, args] = CommandMode::splitWord(c.line);
        const CommandSpec* command = findCommand(name);
        ASSERT_NE(command, nullptr);
        auto refused = command->refuseArgumentCount(args);
        if (c.refused) {
            ASSERT_TRUE(refused);
            EXPECT_EQ(*refused, c.refused);
        } else {
            EXPECT_FALSE(refused) << *refused;
        }
    }
    for (const char* unknown : {"", "frobnicate", "Quit", "qui", "quitx", "zzz", "a"}) {
        EXPECT_EQ(findCommand(unknown), nullptr) << unknown;
    }
    for (const auto& command : commandTable()) {
        EXPECT_EQ(findCommand(command.name), &command) << command.name;
        EXPECT_FALSE(command.help.empty()) << command.name;
        EXPECT_LE(command.minArgs, command.maxArgs) << command.name;
    }
}

// Every word of every command's help reaches the printed list, in order, under its own command; the README's
// list is the same lines.
TEST(CommandTableTest, HelpAndReadmeListCarryTheWholeTable) {
    std::ostringstream help;
    printCommandHelp(help);
    std::istringstream lines(help.str());
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "commands:");
    std::string markdown = "```\n";
    std::vector<std::string> printed; // each command's printed text, head and help
    for (; std::getline(lines, line);) {
        ASSERT_EQ(line.rfind("  ", 0), 0u) << line;
        EXPECT_LE(line.size(), 110u) << line;
        markdown += line.substr(2) + "\n";
        if (line[2] != ' ') {
            printed.emplace_back();
        }
        ASSERT_FALSE(printed.empty()) << line;
        printed.back() += " " + line;
    }
    EXPECT_EQ(commandListMarkdown(), markdown + "```\n");
    ASSERT_EQ(printed.size(), commandTable().size()) << help.str();
    for (size_t i = 0; i < printed.size(); ++i) {
        const CommandSpec& command = commandTable()[i];
        std::vector<std::string> expected = wordsOf(
            std::string(command.name) + " " + std::string(command.usage) + " " + std::string(command.help));
        EXPECT_EQ(wordsOf(printed[i]), expected) << command.name;
    }
}

class CommandDispatchTest : public ShellTest {};

// A line refused for its count fails with the table's reason and runs nothing: "quit now" does not quit.
TEST_F(CommandDispatchTest, ARefusedLineRunsNothingAndTheNextLineRuns) {
    std::istringstream in("quit now\n"
                          "exit 1\n"
                          "frobnicate\n"
                          "help\n"
                          "exit\n"
                          "help\n");
    std::ostringstream out;
    CommandMode mode;
    EXPECT_EQ(mode.run(in, out), 0);
    std::ostringstream help;
    printCommandHelp(help);
    EXPECT_EQ(out.str(), "ready\n"
                         "failed: quit: takes no argument\n"
                         "failed: exit: takes no argument\n"
                         "failed: unknown command \"frobnicate\" (help lists them)\n" +
                             help.str() + "ok\n");
    EXPECT_TRUE(mode.quitRequested());
}

} // namespace
