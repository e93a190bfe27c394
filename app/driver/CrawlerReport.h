#pragma once
// The crawl's report and judgement.
//
//     auto lists = CrawlLists::load(allowedPath, knownPath);      // or CrawlLists{} to judge nothing
//     CrawlVerdict verdict = judgeCrawl(result, &*lists);
//     writeCrawlReport(dir, result, verdict);                     // report.json, report.md, index.html
//
// Findings are judged by ui::AuditLists, screen by screen (every reached screen and alert is recorded,
// so a known entry of a reached screen that no longer occurs is stale). The crawler's own dead ends are
// findings too: rule "no-way-back" with the back control's path (or "*" when there was none). Hangs have no
// audit rule: the allowed list names them with the rule word "hang" (`<screen> | hang | * | <reason>`),
// and only the allowed list may, since a hang is never a known defect to live with. So are the error views
// of the streaming and downloading crawls (CrawlErrorView: a screen that showed a failed request while the
// server was up), rule word "error-view". Warnings are kept but never judged.
//
// The known list is shared with the tour: each program owns one section, from its header line ("# crawl")
// to the next section header (a line "# <word>"). The crawl is judged by its own section only (the tour's
// entries describe screens as the tour leaves them), and --write-known rewrites only that section; each
// phase of the crawl has a section of its own (crawlKnownSection).
//
// Coverage: a third list beside the allowed one (unreachable-screens.txt in the allowed list's folder, when
// it is there) names the view-controller classes no tap reaches, one a line with its reason
// (`<class> | <reason>`: a base class, a class only tests make, a class nothing in the running app opens).
// A class neither reached nor on that list fails the crawl, and so does a listed class the crawl reached
// (stale: remove it). Coverage is judged only when the crawl explored everything it found (the budget
// did not run out): a shorter crawl says so and leaves it.
//
// Main thread or any single thread: these are plain functions over the result.
#include <map>
#include <string>
#include <vector>

#include "app/driver/Crawler.h"
#include "app/driver/CrawlerClasses.h"
#include "platform/core/Error.h"
#include "platform/ui/testing/ScreenAudit.h"

// The two reviewed lists, with the hang entries taken out of the allowed list before the audit's parser
// sees it.
struct CrawlLists {
    ui::AuditLists audit;
    std::vector<ui::AuditListEntry> allowedHangs; // rule left at its default; screen and reason matter
    // Error views met while the server was up that are reviewed exceptions: rule word "error-view",
    // `<screen> | error-view | <view path, "*" or ending in "*"> | <reason>` (allowed list only).
    std::vector<ui::AuditListEntry> allowedErrorViews;
    bool judging = false; // false: nothing is judged (no --audit-lists)
    // The unreachable classes with their reasons, by name; `coverage` when such a list was given.
    std::map<std::string, std::string> unreachable;
    std::map<std::string, int> unreachableLines;
    bool coverage = false;

    // `section`: the known list's section the crawl is judged by (crawlKnownSection of its phase).
    static core::Result<CrawlLists> parse(const std::string& allowedText, const std::string& knownText,
                                          const std::string& section = "# crawl");
    // The unreachable list's text (comments and blank lines left out): a class may be named once, and
    // each entry needs its reason.
    core::Status parseUnreachable(const std::string& text);
    // Reads the allowed and known lists and, when the allowed list's folder holds one,
    // unreachable-screens.txt.
    static core::Result<CrawlLists> load(const std::string& allowedPath, const std::string& knownPath,
                                         const std::string& section = "# crawl");
};

// The file name of the unreachable list, in the allowed list's folder.
inline constexpr const char* kCrawlUnreachableList = "unreachable-screens.txt";

struct CrawlVerdict {
    bool judged = false;
    std::vector<std::pair<std::string, ui::AuditFinding>> unexpected;
    std::vector<ui::AuditListEntry> stale;
    std::vector<CrawlHang> hangs;           // hangs not on the allowed list
    std::vector<CrawlErrorView> errorViews; // error views not on the allowed list
    std::string phaseError;                 // the phase's work did not start (CrawlResult::phaseError)
    // Coverage (when the lists hold an unreachable list and the crawl explored everything it found).
    bool coverageJudged = false;
    std::string coverageNote;                          // why coverage was not judged ("" when it was)
    std::vector<CrawlerControllerClass> unlisted;      // neither reached nor listed as unreachable
    std::vector<std::string> reachedButListed;         // listed as unreachable, yet reached (stale)
    std::map<std::string, std::string> unreachableWhy; // the list's reasons, for the report
    bool ok() const {
        return unexpected.empty() && stale.empty() && hangs.empty() && errorViews.empty() &&
               phaseError.empty() && unlisted.empty() && reachedButListed.empty();
    }
    // One line each, for people: why the crawl failed.
    std::vector<std::string> reasons() const;
};

CrawlVerdict judgeCrawl(const CrawlResult& result, CrawlLists& lists);
// The same with the classes to cover given (the app's own by default).
CrawlVerdict judgeCrawl(const CrawlResult& result, CrawlLists& lists,
                        const std::vector<CrawlerControllerClass>& classes);

// The controller classes of `classes` that a reached screen showed, as itself or as a base of a class
// that was shown.
std::vector<CrawlerControllerClass>
reachedControllerClasses(const CrawlResult& result, const std::vector<CrawlerControllerClass>& classes);

// The controller classes of `classes` that no reached screen showed, neither as itself nor as a base of a
// class that was shown.
std::vector<CrawlerControllerClass>
unreachedControllerClasses(const CrawlResult& result, const std::vector<CrawlerControllerClass>& classes);

// Dead ends: every no-way-back finding of a reached screen (the audit's and the crawler's own).
std::vector<std::pair<std::string, ui::AuditFinding>> crawlDeadEnds(const CrawlResult& result);

// Whether an allowed entry names the error view: its screen, and its view path ("*", a prefix ending in
// "*", or the whole path).
bool crawlErrorViewAllowed(const CrawlErrorView& view, const std::vector<ui::AuditListEntry>& allowed);

// The crawl's error findings as list lines, sorted, under the section's header ("# crawl", or a phase's).
std::vector<std::string> knownListLines(const CrawlResult& result, const std::string& section = "# crawl");
// `text` with the section that starts at the line `header` ("# crawl", "# tour") replaced by `lines` (which
// start with that header; appended when the file has no such section). The known list is shared: each
// program rewrites its own section only.
std::string replaceKnownSection(const std::string& text, const std::string& header,
                                const std::vector<std::string>& lines);

// Writes report.json, report.md and index.html into `dir` (the pictures are already there).
core::Status writeCrawlReport(const std::string& dir, const CrawlResult& result, const CrawlVerdict& verdict);

// A file name for a screen's picture: its number and its key with everything but ASCII letters, digits,
// '-' and '_' replaced ("007-MWWebViewController__.png"), at most 80 characters before ".png".
std::string crawlPictureName(int index, const std::string& key);
