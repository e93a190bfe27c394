// The command mode's answers against names from outside: a story, album or catalogue name from the server,
// or a text typed into a dialog, that holds line breaks, a carriage return and a terminal escape. Every
// command that prints such a name prints it escaped on its own line: the reader sees exactly the lines the
// command writes, one "ok" per command, and no CR or ESC byte.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/driver/CommandServerTestSupport.h"
#include "app/protocol/wire/ConfigSceneStructures.h"
#include "app/protocol/wire/LibraryStructures.h"
#include "testing/content-server/AlbumServant.h"
#include "testing/content-server/LibraryCatalogue.h"

namespace command_output_escaping_test {

using content_server::AlbumServant;
using content_server::LibraryCatalogue;
using content_server::WupReply;

// Looks like two answers and clears the terminal when printed raw.
const std::string kHostile = "小白兔\nok\r\nfailed: forged\x1b[2J";
const std::string kEscaped = "小白兔\\nok\\r\\nfailed: forged\\x1b[2J";

class CommandOutputEscapingTest;

struct EscapeCase {
    const char* what;
    std::function<void(CommandOutputEscapingTest&)> prepare;
    std::string commands; // one a line
    int lines;            // every line written ("ready", outputs, answers); -1: the screen decides
    std::string shown;    // a line holds this
};

void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << c.what;
}

class CommandOutputEscapingTest : public CommandServerTest, public ::testing::WithParamInterface<EscapeCase> {
protected:
    void TearDown() override {
        server_->protocol().reset();
        server_->unhandle("GET", "/catalogue.json");
        CommandServerTest::TearDown();
    }

public:
    // Every story the story servant finds is named kHostile.
    void serveHostileStoryRecords() {
        const std::string base = server_->baseUrl() + "/";
        server_->protocol().handleWup("story", "compatibility", [base](const UniPacket& packet) {
            WupReply reply = AlbumServant::compatibility(packet, base, core::Json::object());
            if (auto answer = std::dynamic_pointer_cast<SCompatibilityResp>(reply.object)) {
                for (auto& s : answer->vecStorys)
                    s.sStory.strName = kHostile;
            }
            return reply;
        });
    }
    // Every story of an album's page is named kHostile.
    void serveHostileAlbumStories() {
        const std::string base = server_->baseUrl() + "/";
        server_->protocol().handleWup("story", "getAlbumStorys", [base](const UniPacket& packet) {
            WupReply reply = AlbumServant::getAlbumStorys(packet, base, core::Json::object());
            if (auto answer = std::dynamic_pointer_cast<SGetAlbumStorysResp>(reply.object);
                answer && answer->vecStorys) {
                for (auto& s : *answer->vecStorys)
                    s.strName = kHostile;
            }
            return reply;
        });
    }
    void storePlainRecording() { recording("三只小猪", kNoon - 10); }
    void serveHostileCatalogueGuide() {
        const core::Json guide = {{"guide",
                                   {{"categories", {{{"id", 2001}, {"age", 1}, {"name", kHostile}}}},
                                    {"albums", {{{"id", 20011}, {"name", kHostile}, {"stories", 120}}}},
                                    {"stories", {{{"id", 200000}, {"name", kHostile}, {"album", 20011}}}},
                                    {"contests", {{{"id", 7}, {"name", kHostile}}}}}}};
        server_->handle("GET", "/catalogue.json", [guide](const httplib::Request&, httplib::Response& res) {
            res.set_content(guide.dump(), "application/json");
        });
    }
};

const std::string kStory = std::to_string(LibraryCatalogue::kFirstStoryID);
const std::string kAlbum = std::to_string(LibraryCatalogue::kHundredAlbumID);

INSTANTIATE_TEST_SUITE_P(Commands, CommandOutputEscapingTest,
                         ::testing::Values(
                             // ready, ok, ok, the player's line, ok
                             EscapeCase{"player", [](auto& t) { t.serveHostileStoryRecords(); },
                                        "play " + kStory + "\nwait 1\nplayer\n", 5, "\"" + kEscaped + "\""},
                             // the screen's lines, then the player's line
                             EscapeCase{"dump", [](auto& t) { t.serveHostileStoryRecords(); },
                                        "play " + kStory + "\nwait 1\ndump\n", -1, "\"" + kEscaped + "\""},
                             EscapeCase{"album rows in dump", [](auto& t) { t.serveHostileAlbumStories(); },
                                        "open album " + kAlbum + "\nwait 2\ndump --top\n", -1, kEscaped},
                             // ready, category, album, story, contest, ok
                             EscapeCase{"catalogue", [](auto& t) { t.serveHostileCatalogueGuide(); },
                                        "catalogue\n", 6, "category 2001 age 1 \"" + kEscaped + "\""},
                             // Typed: a line can carry a carriage return and an escape, not a line break.
                             // ready, ok, the dialog's line, ok
                             EscapeCase{"rename dialog", [](auto& t) { t.storePlainRecording(); },
                                        "open recordings\nrecordings type 三只小猪 小\r猪\x1b[2J\n", 4,
                                        "\\x1b[2J\", 完成"}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_P(CommandOutputEscapingTest, OutsideTextsCannotForgeAnswerLines) {
    const EscapeCase& c = GetParam();
    launchLater();
    c.prepare(*this);
    const auto lines = run(c.commands);
    size_t commands = 0;
    for (char ch : c.commands)
        commands += ch == '\n' ? 1 : 0;
    std::vector<std::string> answers;
    bool shown = false;
    std::string all;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        if (line == "ok" || line.rfind("failed", 0) == 0) answers.push_back(line);
        shown = shown || line.find(c.shown) != std::string::npos;
        all += line + "\n";
    }
    EXPECT_EQ(answers, std::vector<std::string>(commands, "ok")) << all;
    if (c.lines >= 0) EXPECT_EQ(lines.size(), static_cast<size_t>(c.lines)) << all;
    EXPECT_TRUE(shown) << "no line shows " << c.shown << "\n" << all;
}

} // namespace command_output_escaping_test
