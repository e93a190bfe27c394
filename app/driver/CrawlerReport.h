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
// and only the allowed list may, since a hang is never a known defect to live with. Warnings are kept but
// never judged.
//
// The known list is shared with the tour: each program owns one section, from its header line ("# crawl")
// to the next section header (a line "# <word>"). The crawl is judged by its own section only (the tour's
// entries describe screens as the tour leaves them), and --write-known rewrites only that section.
//
// Main thread or any single thread: these are plain functions over the result.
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
    bool judging = false;                         // false: nothing is judged (no --audit-lists)

    static core::Result<CrawlLists> parse(const std::string& allowedText, const std::string& knownText);
    static core::Result<CrawlLists> load(const std::string& allowedPath, const std::string& knownPath);
};

struct CrawlVerdict {
    bool judged = false;
    std::vector<std::pair<std::string, ui::AuditFinding>> unexpected;
    std::vector<ui::AuditListEntry> stale;
    std::vector<CrawlHang> hangs; // hangs not on the allowed list
    bool ok() const { return unexpected.empty() && stale.empty() && hangs.empty(); }
    // One line each, for people: why the crawl failed.
    std::vector<std::string> reasons() const;
};

CrawlVerdict judgeCrawl(const CrawlResult& result, CrawlLists& lists);

// The controller classes of `classes` that no reached screen showed, neither as itself nor as a base of a
// class that was shown.
std::vector<CrawlerControllerClass>
unreachedControllerClasses(const CrawlResult& result, const std::vector<CrawlerControllerClass>& classes);

// Dead ends: every no-way-back finding of a reached screen (the audit's and the crawler's own).
std::vector<std::pair<std::string, ui::AuditFinding>> crawlDeadEnds(const CrawlResult& result);

// The crawl's error findings as list lines, sorted, under the "# crawl" header.
std::vector<std::string> knownListLines(const CrawlResult& result);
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
