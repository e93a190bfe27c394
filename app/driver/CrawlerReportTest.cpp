// How the crawl's lists judge a crawl and how its report is rewritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/driver/CrawlerReport.h"

namespace crawler_report_test {

// The severity stays at its default, which the lists treat as an error: the known-lines test gets
// its entry from a finding made this way and has to set Warning by hand to get the other kind.
ui::AuditFinding finding(ui::AuditRule rule, const std::string& path) {
    ui::AuditFinding f;
    f.rule = rule;
    f.viewPath = path;
    f.reason = "why";
    return f;
}

// The key doubles as the class name, so a screen made without controllers still counts as showing
// the class it is named after; the coverage tests rely on that.
CrawlScreen screen(const std::string& key, std::vector<ui::AuditFinding> findings,
                   std::vector<std::string> controllers = {}) {
    CrawlScreen s;
    s.key = key;
    s.className = key;
    s.controllerClasses = std::move(controllers);
    s.findings = std::move(findings);
    return s;
}

TEST(CrawlReportTest, TheCrawlSectionIsReplacedAndEverythingElseKept) {
    // The replacement lines carry their own header, as replaceKnownSection expects; without it the
    // section could not be found again on the next write.
    const std::vector<std::string> section = {"# crawl", "A | low-contrast | Window/Label | new"};
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The cases differ in where the section stands and in the blank lines around it. An existing
    // blank line before "# tour" survives the replacement, and text that already ends in a blank
    // line gets no second one before the appended section.
    const Case cases[] = {
        {"a new file", "", "# crawl\nA | low-contrast | Window/Label | new\n"},
        {"only the header comment", "# Known defects.\n\n",
         "# Known defects.\n\n# crawl\nA | low-contrast | Window/Label | new\n"},
        {"crawl before tour",
         "# Known.\n\n# crawl\nB | no-way-back | * | old\n\n# tour\nT | empty-screen | * | t\n",
         "# Known.\n\n# crawl\nA | low-contrast | Window/Label | new\n\n# tour\nT | empty-screen | * | t\n"},
        {"tour before crawl", "# tour\nT | empty-screen | * | t\n\n# crawl\nB | no-way-back | * | old\n",
         "# tour\nT | empty-screen | * | t\n\n# crawl\nA | low-contrast | Window/Label | new\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceKnownSection(c.before, "# crawl", section), c.after) << c.name;
        // Writing the same section twice must give the same bytes, or each rewrite would add blank
        // lines or a second section to the shared list.
        EXPECT_EQ(replaceKnownSection(c.after, "# crawl", section), c.after) << c.name << ", written again";
    }
}

TEST(CrawlReportTest, ListsJudgeTheCrawlByItsOwnSectionAndAllowHangsByName) {
    // Two entries for one screen take different ways: the hang line is kept apart in allowedHangs,
    // since the audit has no such rule, while the no-way-back line is an ordinary audit entry.
    const std::string allowed = "# allowed\nRadio | hang | * | the live stream never ends\n"
                                "Radio | no-way-back | * | reviewed: the radio closes from the tab bar\n";
    // The tour's entry names a reached screen that has no such finding here. If it leaked into the
    // crawl's section it would count as stale and the first verdict would fail.
    const std::string known = "# crawl\nHome | low-contrast | Window/Label | grey on grey\n"
                              "# tour\nHome | missing-picture | Window/ImageView | only after playing\n";
    auto lists = CrawlLists::parse(allowed, known);
    ASSERT_TRUE(lists.ok()) << lists.error().message;
    ASSERT_EQ(lists->allowedHangs.size(), 1u);

    CrawlResult result;
    result.screens.push_back(screen("Home", {finding(ui::AuditRule::LowContrast, "Window/Label")}));
    result.screens.push_back(screen("Radio", {finding(ui::AuditRule::NoWayBack, "*")}));
    result.hangs.push_back({"Radio", "tap", "1 HTTP request(s)", {}});
    // Nothing is left over: Home's finding is known, Radio's dead end is allowed, and Radio's hang
    // is allowed by its screen.
    CrawlVerdict verdict = judgeCrawl(result, *lists);
    EXPECT_TRUE(verdict.ok()) << (verdict.reasons().empty() ? "" : verdict.reasons().front());

    // A new finding, a known one gone (stale), and a hang nobody allowed.
    auto again = CrawlLists::parse(allowed, known);
    // judgeCrawl takes the lists by non-const reference, so the second judgement gets freshly
    // parsed ones instead of those the first has already used.
    ASSERT_TRUE(again.ok());
    // One replacement causes two failures: the clipped text is on no list, and the low-contrast
    // entry no longer occurs on Home although Home was reached.
    result.screens[0].findings = {finding(ui::AuditRule::ClippedText, "Window/Button")};
    result.hangs.push_back({"Home", "tap", "animation of View", {}});
    verdict = judgeCrawl(result, *again);
    EXPECT_EQ(verdict.unexpected.size(), 1u);
    EXPECT_EQ(verdict.stale.size(), 1u);
    ASSERT_EQ(verdict.hangs.size(), 1u);
    EXPECT_EQ(verdict.hangs[0].screen, "Home");
    // One unexpected finding, one stale entry and Home's hang make three reasons; Radio's hang is
    // still in the result but adds none.
    EXPECT_EQ(verdict.reasons().size(), 3u);

    // A bad entry fails the whole parse instead of being skipped: first an empty reason, then an
    // unknown rule word.
    EXPECT_FALSE(CrawlLists::parse("Radio | hang | * |\n", "").ok());
    EXPECT_FALSE(CrawlLists::parse("", "# crawl\nHome | no-such-rule | * | x\n").ok());
}

// A phase's crawl is judged by its own section of the known list: the plain crawl's entries would look
// stale to it (and the reverse), and --write-known rewrites only that section.
TEST(CrawlReportTest, EachPhaseIsJudgedByItsOwnKnownSection) {
    // Each section names Home with a different rule, so the counts below show which section was
    // used.
    const std::string known = "# crawl\nHome | low-contrast | Window/Label | grey on grey\n"
                              "# crawl-streaming\nHome | missing-picture | Window/ImageView | late\n"
                              "# tour\nHome | empty-screen | * | t\n";
    CrawlResult result;
    result.screens.push_back(screen("Home", {finding(ui::AuditRule::MissingPicture, "Window/ImageView")}));
    struct Case {
        CrawlPhase phase;
        std::string section;
        size_t unexpected;
        size_t stale;
    };
    // The only finding is missing-picture. The plain section lacks it and holds low-contrast
    // instead, giving 1 unexpected and 1 stale; the streaming section matches exactly; the
    // downloading section does not exist, so nothing can be stale. The plain case also shows that
    // "# crawl" must match the whole header line, as "# crawl-streaming" starts with the same
    // text.
    for (const auto& c :
         {Case{CrawlPhase::Plain, "# crawl", 1, 1}, Case{CrawlPhase::Streaming, "# crawl-streaming", 0, 0},
          Case{CrawlPhase::Downloading, "# crawl-downloading", 1, 0}}) {
        SCOPED_TRACE(crawlPhaseName(c.phase));
        EXPECT_EQ(crawlKnownSection(c.phase), c.section);
        EXPECT_EQ(crawlPhaseFromName(crawlPhaseName(c.phase)), c.phase);
        auto lists = CrawlLists::parse("", known, c.section);
        ASSERT_TRUE(lists.ok()) << lists.error().message;
        CrawlVerdict verdict = judgeCrawl(result, *lists, {});
        EXPECT_EQ(verdict.unexpected.size(), c.unexpected);
        EXPECT_EQ(verdict.stale.size(), c.stale);
        EXPECT_EQ(knownListLines(result, c.section).front(), c.section);
    }
    // An unknown name gives no phase instead of falling back to the plain crawl.
    EXPECT_EQ(crawlPhaseFromName("stream"), std::nullopt);
    // A missing section goes to the end. This text ends with an entry, not a blank line, so one
    // blank line is put in between.
    EXPECT_EQ(replaceKnownSection(known, "# crawl-downloading", {"# crawl-downloading", "D | x"}),
              known + "\n# crawl-downloading\nD | x\n");
}

// An error view met while the server is up fails the crawl unless the allowed list names its screen (and
// its view, or "*", or a path prefix ending in "*") with a reason.
TEST(CrawlReportTest, AnErrorViewFailsTheCrawlUnlessTheAllowedListNamesIt) {
    const std::string allowed =
        "Search | error-view | Window/View/MWNewErrorView | reviewed: an empty query asks for nothing\n"
        "Radio | error-view | Window/View/Radio* | reviewed: the live stream is not on the server\n";
    auto lists = CrawlLists::parse(allowed, "");
    ASSERT_TRUE(lists.ok()) << lists.error().message;
    ASSERT_EQ(lists->allowedErrorViews.size(), 2u);
    EXPECT_TRUE(lists->allowedHangs.empty());

    CrawlResult result;
    result.phase = CrawlPhase::Streaming;
    // The screens have no audit findings, so the failures below come from the error views alone.
    for (const auto& key : {"Search", "Radio", "Album"}) {
        result.screens.push_back(screen(key, {}));
    }
    // The first view matches its entry's whole path, and the second starts with
    // "Window/View/Radio", the part before the star. The third is on an allowed screen but at
    // another path, and the fourth has an allowed path on a screen that no entry names; those two
    // remain.
    result.errorViews = {
        {"Search", "网络信息读取失败", "Window/View/MWNewErrorView", "tap", {}},
        {"Radio", "网络错误", "Window/View/RadioPanel/Label", "tap", {}},
        {"Search", "列表拉取失败", "Window/View/Label", "tap", {}}, // another view than the one allowed
        {"Album", "当前无网络", "Window/View/MWNewErrorView", "select row 0.0", {}},
    };
    CrawlVerdict verdict = judgeCrawl(result, *lists, {});
    ASSERT_EQ(verdict.errorViews.size(), 2u);
    EXPECT_EQ(verdict.errorViews[0].text, "列表拉取失败");
    EXPECT_EQ(verdict.errorViews[1].screen, "Album");
    EXPECT_FALSE(verdict.ok());
    EXPECT_EQ(verdict.reasons().size(), 2u);

    EXPECT_FALSE(CrawlLists::parse("Radio | error-view | * |\n", "").ok()) << "an entry needs its reason";

    // A phase whose work did not start (the server did not answer) reached nothing: that fails too.
    CrawlResult unstarted;
    unstarted.phase = CrawlPhase::Downloading;
    unstarted.phaseError = "the downloaded stories: the story servant did not answer";
    auto fresh = CrawlLists::parse(allowed, "");
    ASSERT_TRUE(fresh.ok());
    // An empty crawl has no finding to fail on, so the phase error alone must make the verdict
    // fail.
    EXPECT_FALSE(judgeCrawl(unstarted, *fresh, {}).ok());
}

TEST(CrawlReportTest, AClassIsReachedThroughASubclassOrAContainerShownOnScreen) {
    const std::vector<CrawlerControllerClass> classes = {
        {"Base", "ViewController", "a.h"},      {"Settings", "Base", "b.h"},        {"Config", "Base", "c.h"},
        {"Container", "ViewController", "d.h"}, {"Child", "ViewController", "e.h"},
    };
    CrawlResult result;
    // The screen is named after Settings and shows it inside Container. Settings and Container are
    // reached directly and Base through Settings; Config shares that base but stays unreached,
    // because reaching goes from a class up to its bases, not down to their other subclasses.
    result.screens.push_back(screen("Settings", {}, {"Container", "Settings"}));
    std::vector<std::string> unreached;
    for (const auto& c : unreachedControllerClasses(result, classes)) {
        unreached.push_back(c.name);
    }
    EXPECT_EQ(unreached, (std::vector<std::string>{"Config", "Child"}));
}

TEST(CrawlReportTest, EveryClassIsReachedOrListedAsUnreachableWithItsReason) {
    const std::vector<CrawlerControllerClass> classes = {
        {"Base", "ViewController", "a.h"},
        {"Settings", "Base", "b.h"},
        {"Config", "Base", "c.h"},
        {"TestOnly", "ViewController", "d.h"},
    };
    CrawlResult result;
    result.screens.push_back(screen("Settings", {}));
    struct Case {
        const char* name;
        std::string unreachable;
        bool budgetExhausted;
        bool coverageJudged;
        std::vector<std::string> unlisted;
        std::vector<std::string> reachedButListed;
    };
    // Settings is shown, so it and Base are reached, while Config and TestOnly are not. Leaving
    // Config off the list makes it unlisted; listing Settings and Base makes both stale, reported
    // as Base, Settings whatever the order of the lines. In the last case two classes are
    // unreached and unlisted, yet nothing fails because the budget ran out.
    const Case cases[] = {
        {"every unreached class listed",
         "# classes\nConfig | nothing opens it\nTestOnly | tests only\n",
         false,
         true,
         {},
         {}},
        {"a class neither reached nor listed", "TestOnly | tests only\n", false, true, {"Config"}, {}},
        {"a listed class that was reached (its base too)",
         "Config | x\nTestOnly | y\nSettings | z\nBase | a base class\n",
         false,
         true,
         {},
         {"Base", "Settings"}},
        {"a crawl whose budget ran out is not judged", "", true, false, {}, {}},
    };
    for (const auto& c : cases) {
        // Each case parses into new lists, so entries of an earlier case cannot count; the crawl
        // result is shared and only its budget flag changes.
        auto lists = CrawlLists::parse("", "");
        ASSERT_TRUE(lists.ok());
        ASSERT_TRUE(lists->parseUnreachable(c.unreachable).ok()) << c.name;
        result.budgetExhausted = c.budgetExhausted;
        CrawlVerdict verdict = judgeCrawl(result, *lists, classes);
        EXPECT_EQ(verdict.coverageJudged, c.coverageJudged) << c.name;
        std::vector<std::string> unlisted;
        for (const auto& u : verdict.unlisted) {
            unlisted.push_back(u.name);
        }
        EXPECT_EQ(unlisted, c.unlisted) << c.name;
        EXPECT_EQ(verdict.reachedButListed, c.reachedButListed) << c.name;
        EXPECT_EQ(verdict.ok(), c.unlisted.empty() && c.reachedButListed.empty()) << c.name;
        EXPECT_EQ(verdict.reasons().size(), c.unlisted.size() + c.reachedButListed.size()) << c.name;
    }

    // Without an unreachable list the coverage is reported, never judged.
    auto none = CrawlLists::parse("", "");
    ASSERT_TRUE(none.ok());
    // The last case left this flag set. Unless it is cleared, coverage would be skipped for the
    // budget and the next check would not show that a missing list is enough to skip it.
    result.budgetExhausted = false;
    EXPECT_TRUE(judgeCrawl(result, *none, classes).ok());
    std::vector<std::string> reached;
    for (const auto& c : reachedControllerClasses(result, classes)) {
        reached.push_back(c.name);
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"Base", "Settings"}));

    // Each entry names its reason, once.
    for (const char* bad : {"Config\n", "Config |\n", "| reason\n", "Config | a\nConfig | b\n"}) {
        // New lists for each text, so that Config from one text cannot be a duplicate in the next.
        // The four faults are no separator, an empty reason, an empty class name and a class named
        // twice.
        CrawlLists lists;
        EXPECT_FALSE(lists.parseUnreachable(bad).ok()) << bad;
    }
}

TEST(CrawlReportTest, KnownLinesAreTheErrorsOnlyOnceEachUnderTheHeader) {
    CrawlResult result;
    auto warning = finding(ui::AuditRule::SmallTouchTarget, "Window/Button");
    warning.severity = ui::AuditSeverity::Warning;
    auto error = finding(ui::AuditRule::LowContrast, "Window/Label");
    // The same error twice and one warning: the duplicate is merged and the warning left out,
    // which leaves the header and one entry.
    result.screens.push_back(screen("Home", {error, error, warning}));
    auto lines = knownListLines(result);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "# crawl");
    EXPECT_EQ(lines[1], "Home | low-contrast | Window/Label | why");
    // The number is padded to three digits, and replacement works byte by byte: the colon is one
    // byte and the two Chinese characters are three each in UTF-8, so 1 + 6 gives seven
    // underscores.
    EXPECT_EQ(crawlPictureName(7, "MWWebViewController:关于"), "007-MWWebViewController_______.png");
}

// A web page whose links a person reaches: one at the top, one that wraps over two lines, a second link
// to the first address, a link to a place in the page, and one below the fold.

} // namespace crawler_report_test
