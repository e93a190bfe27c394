/*
 * Checks the audit lists from text to verdict: parsing lines, matching entries against recorded
 * findings, writing a finding as a line, and loading both files from disk. Most verdict tests
 * follow one order: build the lists, record a screen's findings, then ask for the verdict and look
 * at its unexpected and stale parts. Two small helpers make findings and entries with fixed
 * filler, so a test states only what matching depends on. Only the loading test touches files, in
 * a temporary directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/testing/ScreenAudit.h"
#include "testing/support/TempDirTestSupport.h"

namespace ui {
namespace {

TEST(ScreenAuditListsTest, AMalformedLineIsAnErrorNamingItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"# comment\n\nhome | clipped-text | Window/Label\n", "line 3: expected"},
        {"home | clipped-text | Window/Label | ok\n | low-contrast | * | why\n", "line 2: no screen"},
        {"home | clipped | Window/Label | why\n", "line 1: unknown rule \"clipped\""},
        {"\n\n\nhome | clipped-text |  | why\n", "line 4: no view path"},
        {"home | clipped-text | Window/Label |   \n", "line 1: no reason"},
    };
    for (const auto& [text, message] : cases) {
        auto parsed = AuditLists::parse(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_EQ(parsed.error().code, kAuditListMalformed);
        // rfind from position 0 finds the text only at the very start, so this is a prefix check;
        // the rest of the wording may change freely.
        EXPECT_EQ(parsed.error().message.rfind(message, 0), 0u) << parsed.error().message;
    }
}

// The second entry has no blanks around its bars and some at the line's ends, so it shows that
// each field is trimmed by itself.
TEST(ScreenAuditListsTest, EntriesParseWithTheirLinesAndAReasonMayHoldBars) {
    auto parsed = AuditLists::parse("# allowed\n"
                                    "home | low-contrast | Window/View/Label[2] | grey on grey | by design\n"
                                    "\n"
                                    "  player|covered-control|Window/View/*|the lyrics cover it  \n");
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_EQ(parsed->size(), 2u);
    const AuditListEntry& first = (*parsed)[0];
    EXPECT_EQ(first.screen, "home");
    EXPECT_EQ(first.rule, AuditRule::LowContrast);
    EXPECT_EQ(first.viewPath, "Window/View/Label[2]");
    // Only the first three bars split the line; the fourth stays in the reason.
    EXPECT_EQ(first.reason, "grey on grey | by design");
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ((*parsed)[1].screen, "player");
    EXPECT_EQ((*parsed)[1].viewPath, "Window/View/*");
    EXPECT_EQ((*parsed)[1].reason, "the lyrics cover it");
    EXPECT_EQ((*parsed)[1].line, 4);
}

// The rectangle and the reason are filler: matching looks at screen, rule and path, and the
// verdict at the severity.
AuditFinding screenAuditFinding(AuditRule rule, const std::string& path,
                                AuditSeverity severity = AuditSeverity::Error) {
    return AuditFinding{rule, severity, path, Rect(0, 0, 10, 10), "why"};
}

// The empty section is enough as long as a test sets no own section, since every known entry is
// then judged for staleness.
AuditListEntry screenAuditEntry(const std::string& screen, AuditRule rule, const std::string& path) {
    return AuditListEntry{screen, rule, path, "reviewed", 1, ""};
}

// Runs every case twice, with the entry once in the allowed and once in the known list, because
// both must match alike while only the known one can go stale.
TEST(ScreenAuditListsTest, AFindingIsListedWhenScreenRuleAndPathMatch) {
    struct Case {
        const char* name;
        AuditListEntry entry;
        bool listed;
    };
    // Deep and with an index, so that the cases can cut it at a slash, inside the name
    // "TableView", or not at all.
    const std::string path = "Window/View/TableView/TableViewCell[2]/Label";
    const Case cases[] = {
        {"exact", screenAuditEntry("home", AuditRule::ClippedText, path), true},
        {"prefix", screenAuditEntry("home", AuditRule::ClippedText, "Window/View/TableView/*"), true},
        {"every view", screenAuditEntry("home", AuditRule::ClippedText, "*"), true},
        {"prefix of a name", screenAuditEntry("home", AuditRule::ClippedText, "Window/View/Table*"), true},
        {"path without star is exact",
         screenAuditEntry("home", AuditRule::ClippedText, "Window/View/TableView"), false},
        {"another screen", screenAuditEntry("player", AuditRule::ClippedText, path), false},
        {"every screen", screenAuditEntry("*", AuditRule::ClippedText, path), true},
        {"every screen, another path", screenAuditEntry("*", AuditRule::ClippedText, "Window/View/Label"),
         false},
        {"another rule", screenAuditEntry("home", AuditRule::TextOutsideView, path), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool allowed : {true, false}) {
            AuditLists lists = allowed ? AuditLists({c.entry}, {}) : AuditLists({}, {c.entry});
            lists.record("home", {screenAuditFinding(AuditRule::ClippedText, path)});
            auto v = lists.verdict();
            EXPECT_EQ(v.unexpected.size(), c.listed ? 0u : 1u);
            // A known entry that matched nothing on an audited screen is stale; one of a screen not audited
            // is not.
            const bool audited = c.entry.screen == "home" || c.entry.screen == "*";
            // Of the unlisted cases, "another screen" expects no stale entry even in the known
            // list, because only "home" is recorded; "another rule" expects one.
            EXPECT_EQ(v.stale.size(), !allowed && !c.listed && audited ? 1u : 0u);
            EXPECT_EQ(v.ok(), c.listed);
        }
    }
}

// Puts every outcome into one verdict: an allowed finding, a known one that still occurs, a new
// error, warnings with and without an entry, and a known entry whose screen was not recorded.
TEST(ScreenAuditListsTest, TheVerdictFailsNewFindingsAndFixedKnownOnesButNeverWarnings) {
    AuditLists lists({screenAuditEntry("home", AuditRule::LowContrast, "Window/Label")},
                     {screenAuditEntry("home", AuditRule::ClippedText, "Window/A"),
                      screenAuditEntry("home", AuditRule::ClippedText, "Window/B"),
                      screenAuditEntry("home", AuditRule::SmallTouchTarget, "Window/Button"),
                      screenAuditEntry("settings", AuditRule::EmptyScreen, "*")});
    lists.record("home",
                 {screenAuditFinding(AuditRule::LowContrast, "Window/Label"),
                  screenAuditFinding(AuditRule::ClippedText, "Window/A"),
                  screenAuditFinding(AuditRule::CoveredControl, "Window/Button"),
                  screenAuditFinding(AuditRule::SmallTouchTarget, "Window/Button", AuditSeverity::Warning),
                  screenAuditFinding(AuditRule::SmallTouchTarget, "Window/Other", AuditSeverity::Warning)});
    auto v = lists.verdict();
    // Only the covered control is new. The warning at "Window/Other" has no entry either, yet it
    // must not show up here.
    ASSERT_EQ(v.unexpected.size(), 1u);
    EXPECT_EQ(v.unexpected[0].first, "home");
    EXPECT_EQ(v.unexpected[0].second.rule, AuditRule::CoveredControl);
    // B no longer occurs; the warning entry never matches (warnings are not judged); "settings" was not
    // audited.
    ASSERT_EQ(v.stale.size(), 2u);
    // Stale entries come in the order of the known list, which these indexes rely on.
    EXPECT_EQ(v.stale[0].viewPath, "Window/B");
    EXPECT_EQ(v.stale[1].rule, AuditRule::SmallTouchTarget);
    EXPECT_FALSE(v.ok());
}

TEST(ScreenAuditListsTest, EachProgramJudgesOnlyItsOwnSectionStaleButAcceptsEverySection) {
    // Two programs share the known list; each sees the same screen in states of its own.
    auto known = AuditLists::parse("# shared header text\n"
                                   "home | clipped-text | Window/A | before any section\n"
                                   "# crawl\n"
                                   "home | clipped-text | Window/B | the crawl's\n"
                                   "# tour\n"
                                   "home | clipped-text | Window/C | the tour's\n"
                                   "home | clipped-text | Window/D | the tour's, fixed\n");
    ASSERT_TRUE(known.ok());
    ASSERT_EQ(known->size(), 4u);
    // The header line has several words, so it opens no section and the entry below it belongs to
    // none.
    EXPECT_EQ((*known)[0].section, "");
    EXPECT_EQ((*known)[1].section, "crawl");
    EXPECT_EQ((*known)[3].section, "tour");

    AuditLists lists({}, *known);
    // Narrows the stale check to the entries under "# tour". Without it the entry for "Window/A"
    // would be stale as well, since nothing recorded here matches it.
    lists.setOwnSection("tour");
    lists.record("home", {screenAuditFinding(AuditRule::ClippedText, "Window/B"),
                          screenAuditFinding(AuditRule::ClippedText, "Window/C")});
    auto v = lists.verdict();
    EXPECT_TRUE(v.unexpected.empty()) << "the crawl's entry accepts the tour's finding";
    ASSERT_EQ(v.stale.size(), 1u) << "A (no section) and B (the crawl's) are not the tour's to judge";
    EXPECT_EQ(v.stale[0].viewPath, "Window/D");
}

// A line copied from the audit's output into a list must accept the very finding it was made from.
// The quotes in the reason and the slash in the screen key have to pass through unchanged.
TEST(ScreenAuditListsTest, AFormattedEntryReadsBackAsTheSameEntry) {
    AuditFinding f{AuditRule::OverlappingText, AuditSeverity::Error, "Window/View/Label[1]", Rect(1, 2, 3, 4),
                   "text \"a\" overlaps \"b\""};
    const std::string line = AuditLists::formatEntry("player/lyrics", f);
    EXPECT_EQ(line, "player/lyrics | overlapping-text | Window/View/Label[1] | text \"a\" overlaps \"b\"");
    auto parsed = AuditLists::parse(line + "\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    ASSERT_EQ(parsed->size(), 1u);
    // The entry goes into the known list, so ok() needs it both to accept the finding and to be
    // used by it.
    AuditLists lists({}, *parsed);
    lists.record("player/lyrics", {f});
    EXPECT_TRUE(lists.verdict().ok());
}

TEST(ScreenAuditListsTest, LoadReadsBothFilesAndNamesTheOneThatFails) {
    testing_support::TempDir dir;
    auto write = [&](const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before load opens the file.
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    const std::string allowed = write("allowed.txt", "home | low-contrast | * | grey by design\n");
    const std::string known = write("known.txt", "# today\nhome | clipped-text | Window/Label | too long\n");
    const std::string bad = write("bad.txt", "home | clipped-text\n");

    auto loaded = AuditLists::load(allowed, known);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // The allowed entry takes this finding through its "*" path, and recording "home" makes the
    // unmatched known entry stale. Mixing up the two files would turn this result around.
    loaded->record("home", {screenAuditFinding(AuditRule::LowContrast, "Window/X")});
    auto v = loaded->verdict();
    EXPECT_TRUE(v.unexpected.empty());
    ASSERT_EQ(v.stale.size(), 1u);
    EXPECT_EQ(v.stale[0].line, 2);

    auto malformed = AuditLists::load(allowed, bad);
    ASSERT_FALSE(malformed.ok());
    // The file's path comes before parse's own message, so the error shows which of the two lists
    // to open.
    EXPECT_EQ(malformed.error().message.rfind(bad + ": line 1:", 0), 0u) << malformed.error().message;
    auto missing = AuditLists::load((dir / "none.txt").string(), known);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, kAuditListUnreadable);
    EXPECT_NE(missing.error().message.find("none.txt"), std::string::npos);
}

// Goes through every rule by number. Two rules sharing one name would fail here, as the search
// returns the first that fits.
TEST(ScreenAuditListsTest, RuleNamesReadBack) {
    for (int i = 0; i <= static_cast<int>(AuditRule::TakesNoInput); ++i) {
        const auto rule = static_cast<AuditRule>(i);
        EXPECT_EQ(auditRuleFromName(auditRuleName(rule)), rule);
    }
    // Names are compared exactly, capitals included.
    EXPECT_FALSE(auditRuleFromName("Clipped-Text"));
}

} // namespace
} // namespace ui
