/*
 * Turns the result of an app crawl into a verdict and a set of reports. CrawlLists::load reads the
 * allowed, known and optional unreachable lists, judgeCrawl compares a CrawlResult with them and
 * fills a CrawlVerdict, and writeCrawlReport renders both as JSON, Markdown and HTML. The reports
 * take hangs, error views and findings from the result, so an allowed hang still shows there
 * although the verdict drops it. knownListLines and replaceKnownSection go the other way: they
 * turn a crawl's findings into a fresh section of the known list. Line numbers are kept through
 * the filtering steps so that messages point at the real line of a list.
 */
#include "app/driver/CrawlerReport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/Files.h"
#include "platform/core/Json.h"
#include "platform/core/Text.h"

namespace {

// Strips spaces, tabs and carriage returns at both ends, so lists with CRLF line ends parse like
// plain ones. A blank string has to be caught first: substr would throw if it were given npos as
// its start.
std::string reportTrim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Splits at line feeds and leaves a carriage return on its line. A final newline adds no empty
// last line: "a\n\nb\n" gives "a", "" and "b". Callers count these lines from 1 for their
// messages.
std::vector<std::string> reportLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        out.push_back(line);
    }
    return out;
}

// A section header of the known list: "# " and one word of lower-case letters and dashes.
bool reportIsSectionHeader(const std::string& line) {
    // Three characters is the least a header can have: the two of "# " and one letter or dash.
    if (line.size() < 3 || line.compare(0, 2, "# ") != 0) {
        return false;
    }
    return std::all_of(line.begin() + 2, line.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// The known list with every line outside the crawl's section (the phase's) blanked (line numbers kept): the
// tour's entries describe the screens as the tour leaves them, and would look stale to the crawl.
std::string crawlSectionOnly(const std::string& text, const std::string& section) {
    std::string out;
    bool inside = false;
    // The section line must match exactly, trailing blanks included. If it is not in the text, the
    // result is blank lines throughout. If it occurs twice, both stretches are kept.
    for (const auto& line : reportLines(text)) {
        if (line == section) {
            inside = true;
        } else if (reportIsSectionHeader(line)) {
            inside = false;
        }
        // One line goes out for one line in. The header itself passes through too, because inside
        // is already true when it gets here.
        out += (inside ? line : std::string()) + "\n";
    }
    return out;
}

// A table cell of the Markdown report: no line breaks, pipes escaped.
std::string reportCell(const std::string& s) {
    // A raw pipe would end the cell early and a line break would end the row. A CRLF pair becomes
    // two spaces.
    std::string out;
    for (char c : s) {
        if (c == '|') {
            out += "\\|";
        } else if (c == '\n' || c == '\r') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The separator goes in front of a step once there is text before it, so the result neither starts
// nor ends with one. An empty path gives an empty string.
std::string reportJoinPath(const std::vector<std::string>& path, const std::string& separator) {
    std::string out;
    for (const auto& p : path) {
        out += (out.empty() ? "" : separator) + p;
    }
    return out;
}

// A screen's path for people: the first start's taps, which every path begins with, as one step.
std::string reportShortPath(const CrawlResult& result, const std::vector<std::string>& path) {
    const auto& first = result.firstStart;
    // The size test must come before std::equal, which reads as many steps from path as first has
    // and would run past a shorter path.
    if (first.empty() || path.size() < first.size() ||
        !std::equal(first.begin(), first.end(), path.begin())) {
        return reportJoinPath(path, " → ");
    }
    // With a first start of {A, B}, the path {A, B, C} becomes "(first start) → C", and {A, B}
    // itself becomes "(first start)". A path that starts differently is printed whole by the
    // branch above.
    std::vector<std::string> rest{"(first start)"};
    rest.insert(rest.end(), path.begin() + static_cast<std::ptrdiff_t>(first.size()), path.end());
    return reportJoinPath(rest, " → ");
}

const char* reportEdgeKind(CrawlEdge::Kind kind) {
    switch (kind) {
    case CrawlEdge::Kind::Tap:
        return "tap";
    case CrawlEdge::Kind::Back:
        return "back";
    case CrawlEdge::Kind::Alert:
        return "alert";
    case CrawlEdge::Kind::External:
        return "external";
    }
    // Reached by a value that matches none of the enumerators, which is then reported as a tap.
    return "tap";
}

// The shape of one finding in report.json, used for the findings of a screen and for the
// unexpected ones of the verdict, which get a "screen" key on top. The frame is an array in the
// order x, y, width, height.
core::Json reportFindingJson(const ui::AuditFinding& f) {
    return {{"rule", ui::auditRuleName(f.rule)},
            {"severity", f.severity == ui::AuditSeverity::Error ? "error" : "warning"},
            {"viewPath", f.viewPath},
            {"frame", {f.frame.x(), f.frame.y(), f.frame.width(), f.frame.height()}},
            {"reason", f.reason}};
}

// One line of plain text, shared by the Markdown report, the HTML page and the verdict's reasons.
// Warnings are marked and errors are not. Nothing is escaped here, so the HTML page escapes the
// result itself.
std::string reportDescribeFinding(const ui::AuditFinding& f) {
    return std::string(ui::auditRuleName(f.rule)) +
           (f.severity == ui::AuditSeverity::Warning ? " (warning)" : "") + " at " + f.viewPath + ": " +
           f.reason;
}

// Counts of error findings by rule over every reached screen.
std::map<std::string, int> reportCountsByRule(const CrawlResult& result, ui::AuditSeverity severity) {
    std::map<std::string, int> counts;
    for (const auto& s : result.screens) {
        for (const auto& f : s.findings) {
            if (f.severity == severity) {
                ++counts[ui::auditRuleName(f.rule)];
            }
        }
    }
    return counts;
}

core::Json reportJsonOf(const CrawlResult& result, const CrawlVerdict& verdict,
                        const std::vector<CrawlerControllerClass>& reached,
                        const std::vector<CrawlerControllerClass>& unreached) {
    // The lists here start as explicit arrays because a default Json value is null: a crawl
    // without hangs should give [] in the report, not null.
    core::Json screens = core::Json::array();
    for (const auto& s : result.screens) {
        core::Json findings = core::Json::array();
        for (const auto& f : s.findings) {
            findings.push_back(reportFindingJson(f));
        }
        screens.push_back({{"key", s.key},
                           {"class", s.className},
                           {"title", s.title},
                           {"controllers", s.controllerClasses},
                           {"path", s.path},
                           {"step", s.step},
                           {"alert", s.alert},
                           {"picture", s.picture},
                           {"back", s.back},
                           {"findings", findings}});
    }
    core::Json edges = core::Json::array();
    for (const auto& e : result.edges) {
        edges.push_back(
            {{"from", e.from}, {"to", e.to}, {"action", e.action}, {"kind", reportEdgeKind(e.kind)}});
    }
    core::Json unreachedJson = core::Json::array();
    for (const auto& c : unreached) {
        // "listed" tells a class that the unreachable list explains from one that it doesn't. This
        // works for a crawl that was not judged too, since judgeCrawl copies the reasons before it
        // looks at the judging flag.
        auto why = verdict.unreachableWhy.find(c.name);
        unreachedJson.push_back({{"class", c.name},
                                 {"base", c.base},
                                 {"header", c.header},
                                 {"listed", why != verdict.unreachableWhy.end()},
                                 {"reason", why != verdict.unreachableWhy.end() ? why->second : ""}});
    }
    core::Json reachedJson = core::Json::array();
    for (const auto& c : reached) {
        reachedJson.push_back({{"class", c.name}, {"base", c.base}, {"header", c.header}});
    }
    core::Json deadEnds = core::Json::array();
    for (const auto& [screen, f] : crawlDeadEnds(result)) {
        deadEnds.push_back({{"screen", screen}, {"viewPath", f.viewPath}, {"reason", f.reason}});
    }
    core::Json hangs = core::Json::array();
    // These are the hangs as crawled, allowed ones included. Those that count against the crawl
    // appear in the verdict's reasons.
    for (const auto& h : result.hangs) {
        hangs.push_back(
            {{"screen", h.screen}, {"action", h.action}, {"busy", h.waitingFor}, {"path", h.path}});
    }
    core::Json errorViews = core::Json::array();
    for (const auto& e : result.errorViews) {
        errorViews.push_back({{"screen", e.screen},
                              {"text", e.text},
                              {"viewPath", e.viewPath},
                              {"action", e.action},
                              {"path", e.path}});
    }
    core::Json unexpected = core::Json::array();
    for (const auto& [screen, f] : verdict.unexpected) {
        core::Json one = reportFindingJson(f);
        one["screen"] = screen;
        unexpected.push_back(one);
    }
    core::Json stale = core::Json::array();
    for (const auto& e : verdict.stale) {
        stale.push_back({{"screen", e.screen},
                         {"rule", ui::auditRuleName(e.rule)},
                         {"viewPath", e.viewPath},
                         {"line", e.line}});
    }
    // An object from the start, so that a crawl without errors gives {} and not null.
    core::Json counts = core::Json::object();
    for (const auto& [rule, n] : reportCountsByRule(result, ui::AuditSeverity::Error)) {
        counts[rule] = n;
    }
    // The facts of the crawl stand at the top level and the judgement is nested under "verdict".
    // When "judged" is false, the "ok" beside it does not come from a comparison with the lists.
    return {{"phase", crawlPhaseName(result.phase)},
            {"phaseRestarts", result.phaseRestarts},
            {"phaseError", result.phaseError},
            {"seed", result.seed},
            {"firstStart", result.firstStart},
            {"budget", result.budget},
            {"steps", result.steps},
            {"replays", result.replays},
            {"budgetExhausted", result.budgetExhausted},
            {"wallSeconds", result.wallSeconds},
            {"clockSeconds", result.clockSeconds},
            {"screens", screens},
            {"edges", edges},
            {"reachedClasses", reachedJson},
            {"unreachedClasses", unreachedJson},
            {"coverageJudged", verdict.coverageJudged},
            {"coverageNote", verdict.coverageNote},
            {"deadEnds", deadEnds},
            {"hangs", hangs},
            {"errorViews", errorViews},
            {"errorFindingsByRule", counts},
            {"externalLinks", result.externalLinks},
            {"skipped", result.skipped},
            {"divergences", result.divergences},
            {"notes", result.notes},
            {"verdict",
             {{"judged", verdict.judged},
              {"ok", verdict.ok()},
              {"reasons", verdict.reasons()},
              {"unexpected", unexpected},
              {"stale", stale}}}};
}

// Writes the report in a fixed order: summary, verdict, screens, edges, classes, dead ends, hangs,
// findings and side lists. Values in table cells go through reportCell, because a pipe or line
// break there would spoil the row. The bullet lists mostly print their values as they are.
std::string reportMarkdownOf(const CrawlResult& result, const CrawlVerdict& verdict,
                             const std::vector<CrawlerControllerClass>& reached,
                             const std::vector<CrawlerControllerClass>& unreached) {
    std::ostringstream md;
    md << "# Crawl report\n\n";
    // A plain crawl has no phase work to describe, so this paragraph and the error view section
    // further down are left out for it.
    if (result.phase != CrawlPhase::Plain) {
        md << "Phase: " << crawlPhaseName(result.phase) << " (its work started again " << result.phaseRestarts
           << " times" << (result.phaseError.empty() ? "" : "; it did not start: " + result.phaseError)
           << ").\n\n";
    }
    md << "Seed " << result.seed << ", budget " << result.budget << " steps: " << result.steps << " steps ("
       << result.replays << " returns to the start), " << result.screens.size() << " screens, "
       << result.edges.size() << " edges, " << result.hangs.size() << " hangs"
       << (result.budgetExhausted ? "; the budget ran out before every screen was explored" : "") << ".\n\n";
    if (verdict.judged) {
        md << "**Verdict: " << (verdict.ok() ? "ok" : "failed") << "**\n\n";
        for (const auto& r : verdict.reasons()) {
            md << "- " << r << "\n";
        }
        md << "\n";
    }

    md << "## Screens\n\n| # | screen | class | reached by | way back | findings "
          "|\n|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < result.screens.size(); ++i) {
        const auto& s = result.screens[i];
        // The column holds errors alone. A screen with two warnings and one error shows 1 here,
        // while the Findings section lists all three.
        int errors = 0;
        for (const auto& f : s.findings) {
            errors += f.severity == ui::AuditSeverity::Error ? 1 : 0;
        }
        // The row number is the screen's index in result.screens. The HTML page numbers its
        // sections by the same index, so row 4 is the section with the id s4.
        md << "| " << i << " | " << reportCell(s.key) << " | " << reportCell(s.className) << " | "
           << reportCell(reportShortPath(result, s.path)) << " | " << reportCell(s.back) << " | " << errors
           << " |\n";
    }

    md << "\nThe first start: " << reportJoinPath(result.firstStart, " → ") << ".\n";
    md << "\n## Edges\n\n| from | to | by | kind |\n|---|---|---|---|\n";
    for (const auto& e : result.edges) {
        md << "| " << reportCell(e.from) << " | " << reportCell(e.to) << " | " << reportCell(e.action)
           << " | " << reportEdgeKind(e.kind) << " |\n";
    }

    md << "\n## Controller classes reached (" << reached.size() << ")\n\n";
    for (const auto& c : reached) {
        md << "- " << c.name << " (" << c.base << ", " << c.header << ")\n";
    }
    md << "\n## Controller classes never reached (" << unreached.size() << ")\n\n";
    // The note is set when the lists were judged but coverage could not be. It tells the reader
    // that a "NOT LISTED" below did not count against the crawl.
    if (!verdict.coverageNote.empty()) {
        md << "Coverage not judged: " << verdict.coverageNote << ".\n\n";
    }
    for (const auto& c : unreached) {
        auto why = verdict.unreachableWhy.find(c.name);
        md << "- " << c.name << " (" << c.base << ", " << c.header
           << "): " << (why != verdict.unreachableWhy.end() ? why->second : "NOT LISTED") << "\n";
    }

    auto deadEnds = crawlDeadEnds(result);
    md << "\n## Dead ends (" << deadEnds.size() << ")\n\n";
    for (const auto& [screen, f] : deadEnds) {
        md << "- " << screen << ": " << f.reason << " (" << f.viewPath << ")\n";
    }

    md << "\n## Hangs (" << result.hangs.size() << ")\n\n";
    for (const auto& h : result.hangs) {
        md << "- " << h.screen << ", after " << h.action << ": still busy with " << h.waitingFor << "\n";
    }

    if (result.phase != CrawlPhase::Plain) {
        md << "\n## Error views (" << result.errorViews.size() << ")\n\n";
        for (const auto& e : result.errorViews) {
            md << "- " << e.screen << ", after " << e.action << ": \"" << reportCell(e.text) << "\" ("
               << e.viewPath << ")\n";
        }
    }

    md << "\n## Findings\n\nErrors by rule:";
    for (const auto& [rule, n] : reportCountsByRule(result, ui::AuditSeverity::Error)) {
        md << " " << rule << " " << n << ";";
    }
    md << "\nWarnings by rule:";
    for (const auto& [rule, n] : reportCountsByRule(result, ui::AuditSeverity::Warning)) {
        md << " " << rule << " " << n << ";";
    }
    md << "\n";
    for (const auto& s : result.screens) {
        if (s.findings.empty()) {
            continue;
        }
        md << "\n### " << s.key << "\n\n";
        for (const auto& f : s.findings) {
            md << "- " << reportDescribeFinding(f) << "\n";
        }
    }

    // Writes a titled bullet list and drops the title as well when there is nothing to list,
    // unlike the sections above, which keep their heading with a count of 0.
    auto list = [&md](const char* title, const std::vector<std::string>& items) {
        if (items.empty()) {
            return;
        }
        md << "\n## " << title << "\n\n";
        for (const auto& item : items) {
            md << "- " << item << "\n";
        }
    };
    list("Links that leave the app", result.externalLinks);
    list("Replays that went elsewhere", result.divergences);
    list("Left out", result.skipped);
    list("Notes", result.notes);
    return md.str();
}

// A page with the pictures of the screens next to their findings. Text taken from the crawl goes
// through htmlEscape, since keys, titles and view paths may hold characters such as < and &.
std::string reportHtmlOf(const CrawlResult& result, const CrawlVerdict& verdict) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\"><title>Crawl report</title>\n"
        << "<style>body{font-family:sans-serif;margin:1em}section{display:flex;gap:1em;border-top:1px solid "
           "#ccc;"
        << "padding:1em 0}img{width:320px;border:1px solid #888}.error{color:#b00}.warning{color:#a60}"
        << "code{font-size:90%}</style></head><body>\n";
    out << "<h1>Crawl report</h1>\n<p>" << result.screens.size() << " screens in " << result.steps
        << " steps (seed " << result.seed << ", budget " << result.budget << ").";
    if (verdict.judged) {
        out << " Verdict: <b>" << (verdict.ok() ? "ok" : "failed") << "</b>.";
    }
    out << " See report.md for the graph, the classes never reached and the hangs.</p>\n";
    // judgeCrawl leaves the lists of a verdict empty when it doesn't judge, so this loop then
    // writes nothing.
    for (const auto& r : verdict.reasons()) {
        out << "<p class=\"error\">" << core::htmlEscape(r) << "</p>\n";
    }
    for (size_t i = 0; i < result.screens.size(); ++i) {
        const auto& s = result.screens[i];
        out << "<section id=\"s" << i << "\"><div>";
        // A screen without a picture keeps its empty left column and gets no img element, which
        // would otherwise show as broken.
        if (!s.picture.empty()) {
            out << "<img src=\"" << core::htmlEscape(s.picture) << "\" alt=\"" << core::htmlEscape(s.key)
                << "\">";
        }
        out << "</div><div><h2>" << i << ". " << core::htmlEscape(s.key) << "</h2>\n<p>Class <code>"
            << core::htmlEscape(s.className) << "</code>"
            << (s.back.empty() ? "" : "; way back: " + core::htmlEscape(s.back))
            << "</p>\n<p>Reached by: " << core::htmlEscape(reportShortPath(result, s.path)) << "</p>\n<ul>";
        for (const auto& f : s.findings) {
            out << "<li class=\"" << (f.severity == ui::AuditSeverity::Error ? "error" : "warning") << "\">"
                << core::htmlEscape(reportDescribeFinding(f)) << "</li>";
        }
        out << "</ul></div></section>\n";
    }
    out << "</body></html>\n";
    return out.str();
}

} // namespace

// Builds lists that judge. The allowed text holds two kinds of entry: hangs and error views, which
// are taken out here, and audit findings, which ui::AuditLists parses. Of the known text, the
// given section alone counts. The first bad line ends the parse with an error and no lists are
// returned. Coverage stays as CrawlLists initialises it until parseUnreachable succeeds.
core::Result<CrawlLists> CrawlLists::parse(const std::string& allowedText, const std::string& knownText,
                                           const std::string& section) {
    CrawlLists lists;
    lists.judging = true;
    // Hang entries leave the allowed text as blank lines, so that the audit's parser keeps line
    // numbers.
    std::string rest;
    int number = 0;
    for (const auto& line : reportLines(allowedText)) {
        ++number;
        std::string t = reportTrim(line);
        std::vector<std::string> fields;
        std::istringstream in(t);
        for (std::string field; std::getline(in, field, '|');) {
            fields.push_back(reportTrim(field));
        }
        // The line must have exactly four fields to be taken here. A reason that contains a bar
        // makes five, and the line then goes to the audit's parser unchanged, as do comments and
        // blank lines.
        if (!t.empty() && t[0] != '#' && fields.size() == 4 &&
            (fields[1] == "hang" || fields[1] == "error-view")) {
            if (fields[0].empty() || fields[3].empty()) {
                return core::Error{"storyapp.crawl", 1,
                                   "allowed list line " + std::to_string(number) + ": a" +
                                       (fields[1] == "hang" ? " hang" : "n error view") +
                                       " needs a screen and a reason"};
            }
            // The rule of the entry is left at its default: "hang" and "error-view" are kinds of
            // this list and not audit rules, and the list the entry is put in already tells them
            // apart.
            ui::AuditListEntry entry;
            entry.screen = fields[0];
            entry.viewPath = fields[2];
            entry.reason = fields[3];
            entry.line = number;
            (fields[1] == "hang" ? lists.allowedHangs : lists.allowedErrorViews).push_back(entry);
            rest += "\n";
        } else {
            rest += line + "\n";
        }
    }
    // Goes after the loop because the audit's parser needs the whole filtered text. Its message
    // gets a prefix that says which of the two lists is wrong.
    auto allowed = ui::AuditLists::parse(rest);
    if (!allowed) {
        return core::Error{"storyapp.crawl", 1, "allowed list: " + allowed.error().message};
    }
    auto known = ui::AuditLists::parse(crawlSectionOnly(knownText, section));
    if (!known) {
        return core::Error{"storyapp.crawl", 1, "known list: " + known.error().message};
    }
    // The allowed list comes first and the known list second. Both have the same type, so swapping
    // them would still compile and would reverse what the entries mean.
    lists.audit = ui::AuditLists(std::move(*allowed), std::move(*known));
    return lists;
}

// Reads the files and leaves their meaning to parse and parseUnreachable. The error codes differ:
// 2 for a file that cannot be read, 1 for content that cannot be parsed. The allowed and known
// lists must both be readable.
core::Result<CrawlLists> CrawlLists::load(const std::string& allowedPath, const std::string& knownPath,
                                          const std::string& section) {
    auto allowed = core::files::readAll(allowedPath);
    if (!allowed) {
        return core::Error{"storyapp.crawl", 2, "cannot read the allowed list " + allowedPath};
    }
    auto known = core::files::readAll(knownPath);
    if (!known) {
        return core::Error{"storyapp.crawl", 2, "cannot read the known list " + knownPath};
    }
    auto lists = parse(*allowed, *known, section);
    if (!lists) {
        return lists;
    }
    // The unreachable list has a fixed name and is looked for in the folder of the allowed list,
    // so a caller passes no path for it.
    std::string unreachablePath =
        (std::filesystem::path(allowedPath).parent_path() / kCrawlUnreachableList).string();
    std::error_code ec;
    // The list is optional: without it coverage is not judged. The overload with an error code
    // does not throw and gives false when the check itself fails, so such a path counts as absent.
    // A file that exists but cannot be read is an error.
    if (std::filesystem::exists(unreachablePath, ec)) {
        auto text = core::files::readAll(unreachablePath);
        if (!text) {
            return core::Error{"storyapp.crawl", 2, "cannot read the unreachable list " + unreachablePath};
        }
        if (auto parsed = lists->parseUnreachable(*text); !parsed) {
            return parsed.error();
        }
    }
    return lists;
}

// Fills the map of class names to reasons and then turns coverage judging on. After an error the
// entries of the earlier lines stay in the maps but coverage is not switched on, so a caller
// should drop the lists, as load does.
core::Status CrawlLists::parseUnreachable(const std::string& text) {
    int number = 0;
    for (const auto& line : reportLines(text)) {
        ++number;
        std::string t = reportTrim(line);
        if (t.empty() || t[0] == '#') {
            continue;
        }
        // The first bar splits the line, so a reason may hold more of them: "A | x | y" gives the
        // name "A" and the reason "x | y". Without a bar, npos makes the whole line the name, the
        // reason stays empty and the line is refused below.
        size_t bar = t.find('|');
        std::string name = reportTrim(t.substr(0, bar));
        std::string reason = bar == std::string::npos ? std::string() : reportTrim(t.substr(bar + 1));
        std::string where = "unreachable list line " + std::to_string(number) + ": ";
        if (name.empty() || reason.empty()) {
            return core::Error{"storyapp.crawl", 1, where + "a class needs its reason (<class> | <reason>)"};
        }
        // emplace leaves an existing entry alone and returns false, which is how a second line for
        // the same class is noticed.
        if (!unreachable.emplace(name, reason).second) {
            return core::Error{"storyapp.crawl", 1, where + name + " is listed twice"};
        }
        unreachableLines[name] = number;
    }
    // Set even when the text holds no entries. An empty list therefore means that no class is
    // excused, while a missing list means that coverage isn't judged.
    coverage = true;
    return {};
}

// Gives the failures as sentences in a fixed order: findings, stale entries, hangs, the phase
// error, error views, then classes. A coverage note is not among them, since coverage that could
// not be judged is not a failure.
std::vector<std::string> CrawlVerdict::reasons() const {
    std::vector<std::string> out;
    for (const auto& [screen, f] : unexpected) {
        out.push_back("unexpected finding on " + screen + ": " + reportDescribeFinding(f));
    }
    for (const auto& e : stale) {
        out.push_back("stale known entry (line " + std::to_string(e.line) + "): " + e.screen + " | " +
                      ui::auditRuleName(e.rule) + " | " + e.viewPath + " no longer occurs: remove it");
    }
    for (const auto& h : hangs) {
        out.push_back("hang on " + h.screen + " after " + h.action + ": still busy with " + h.waitingFor);
    }
    if (!phaseError.empty()) {
        out.push_back("the phase's work did not start: " + phaseError);
    }
    for (const auto& e : errorViews) {
        out.push_back("error view on " + e.screen + " after " + e.action + " while the server is up: \"" +
                      e.text + "\" (" + e.viewPath + ")");
    }
    for (const auto& c : unlisted) {
        out.push_back(std::string("screen class ") + c.name + " (" + c.header +
                      ") was not reached and is not on the unreachable list: reach it, or list it with why");
    }
    for (const auto& name : reachedButListed) {
        out.push_back("screen class " + name + " is on the unreachable list but was reached: remove it");
    }
    return out;
}

// Judges against the app's own class list. The longer overload takes the classes as an argument,
// so the same rules can be applied to another list.
CrawlVerdict judgeCrawl(const CrawlResult& result, CrawlLists& lists) {
    return judgeCrawl(result, lists, crawlerControllerClasses());
}

// Compares the crawl with the lists and collects what they do not excuse. The findings are
// recorded in lists.audit, which is why lists is not const.
CrawlVerdict judgeCrawl(const CrawlResult& result, CrawlLists& lists,
                        const std::vector<CrawlerControllerClass>& classes) {
    CrawlVerdict verdict;
    // Copied before the early return, so that the reports can give the reasons for unreached
    // classes even when nothing is judged.
    verdict.unreachableWhy = lists.unreachable;
    if (!lists.judging) {
        return verdict;
    }
    verdict.judged = true;
    // The findings of every screen must be recorded before the verdict is asked for. A known entry
    // is stale when it no longer occurs, which can't be told until the last screen is in.
    for (const auto& s : result.screens) {
        lists.audit.record(s.key, s.findings);
    }
    auto judged = lists.audit.verdict();
    verdict.unexpected = std::move(judged.unexpected);
    verdict.stale = std::move(judged.stale);
    for (const auto& h : result.hangs) {
        // Only the screen is compared, so one entry allows every hang on that screen, whatever the
        // action was and whatever the view path of the entry says.
        bool allowed = std::any_of(lists.allowedHangs.begin(), lists.allowedHangs.end(),
                                   [&h](const ui::AuditListEntry& e) { return e.screen == h.screen; });
        if (!allowed) {
            verdict.hangs.push_back(h);
        }
    }
    // Passed on without a look at the lists: no entry can excuse a phase whose work did not start.
    verdict.phaseError = result.phaseError;
    for (const auto& e : result.errorViews) {
        if (!crawlErrorViewAllowed(e, lists.allowedErrorViews)) {
            verdict.errorViews.push_back(e);
        }
    }
    if (!lists.coverage) {
        verdict.coverageNote = "no unreachable list given";
    } else if (result.budgetExhausted || result.screens.empty()) {
        verdict.coverageNote = result.screens.empty() ? "nothing was reached"
                                                      : "the budget ran out before every screen was explored";
    } else {
        // Coverage is checked both ways. If A was reached and B was not, and the list names A
        // alone, then B goes to unlisted and A to reachedButListed, so the list can neither miss a
        // class nor outlive its reason.
        verdict.coverageJudged = true;
        for (const auto& c : unreachedControllerClasses(result, classes)) {
            if (!lists.unreachable.count(c.name)) {
                verdict.unlisted.push_back(c);
            }
        }
        for (const auto& c : reachedControllerClasses(result, classes)) {
            if (lists.unreachable.count(c.name)) {
                verdict.reachedButListed.push_back(c.name);
            }
        }
    }
    return verdict;
}

namespace {

// The class names that reached screens showed, with every base they derive through.
std::set<std::string> reportCoveredClasses(const CrawlResult& result,
                                           const std::vector<CrawlerControllerClass>& classes) {
    std::map<std::string, std::string> baseOf;
    for (const auto& c : classes) {
        baseOf[c.name] = c.base;
    }
    std::set<std::string> covered;
    for (const auto& s : result.screens) {
        std::vector<std::string> shown = s.controllerClasses;
        // The screen's own class is added in case it is not among its controllers. The set takes a
        // repeated name without harm.
        shown.push_back(s.className);
        for (auto name : shown) {
            // A class shown covers its bases: they are reached through it.
            for (int guard = 0; guard < 64 && covered.insert(name).second && baseOf.count(name); ++guard) {
                name = baseOf[name];
            }
        }
    }
    return covered;
}

} // namespace

std::vector<CrawlerControllerClass>
unreachedControllerClasses(const CrawlResult& result, const std::vector<CrawlerControllerClass>& classes) {
    // The complement of reachedControllerClasses for the same arguments. Both keep the order of
    // classes, and a name that a screen showed but the class list lacks appears in neither.
    auto covered = reportCoveredClasses(result, classes);
    std::vector<CrawlerControllerClass> out;
    for (const auto& c : classes) {
        if (!covered.count(c.name)) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<CrawlerControllerClass>
reachedControllerClasses(const CrawlResult& result, const std::vector<CrawlerControllerClass>& classes) {
    auto covered = reportCoveredClasses(result, classes);
    std::vector<CrawlerControllerClass> out;
    for (const auto& c : classes) {
        if (covered.count(c.name)) {
            out.push_back(c);
        }
    }
    return out;
}

// Picks the findings of the no-way-back rule whatever their severity, paired with the key of their
// screen. A screen with two such findings appears twice.
std::vector<std::pair<std::string, ui::AuditFinding>> crawlDeadEnds(const CrawlResult& result) {
    std::vector<std::pair<std::string, ui::AuditFinding>> out;
    for (const auto& s : result.screens) {
        for (const auto& f : s.findings) {
            if (f.rule == ui::AuditRule::NoWayBack) {
                out.push_back({s.key, f});
            }
        }
    }
    return out;
}

// Unlike a hang, an error view has to match an entry by screen and by view path. The path may end
// in a star that stands for any rest.
bool crawlErrorViewAllowed(const CrawlErrorView& view, const std::vector<ui::AuditListEntry>& allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&view](const ui::AuditListEntry& e) {
        if (e.screen != view.screen) {
            return false;
        }
        const std::string& p = e.viewPath;
        if (!p.empty() && p.back() == '*') {
            // Compares the text before the star with the same length of the view's path.
            // "Root/List*" allows "Root/List/Label" and also "Root/Lists", but not the shorter
            // "Root". A lone "*" compares zero characters and so allows every view of the screen.
            return view.viewPath.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0;
        }
        return p == view.viewPath;
    });
}

// Makes the lines of one known list section from the errors of this crawl, header first, in the
// form that replaceKnownSection takes. Warnings are left out.
std::vector<std::string> knownListLines(const CrawlResult& result, const std::string& section) {
    // The set sorts the entries and folds equal ones together, so two findings that format alike
    // give one line and the order doesn't depend on the route of the crawl.
    std::set<std::string> entries;
    for (const auto& s : result.screens) {
        for (const auto& f : s.findings) {
            if (f.severity == ui::AuditSeverity::Error) {
                entries.insert(ui::AuditLists::formatEntry(s.key, f));
            }
        }
    }
    std::vector<std::string> out{section};
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
}

// Swaps one section of the known list and keeps the others. The new section must bring its own
// header line, because the old one is dropped with its entries. Comments inside the old section go
// too. If the header isn't found, everything counts as before and the section is added at the end.
std::string replaceKnownSection(const std::string& text, const std::string& header,
                                const std::vector<std::string>& section) {
    std::vector<std::string> before;
    std::vector<std::string> after;
    bool found = false;
    bool inside = false;
    for (const auto& line : reportLines(text)) {
        // Tested before the general header check, which the header may pass as well and which
        // would then end the section at its own first line.
        if (line == header) {
            found = inside = true;
            continue;
        }
        if (inside && reportIsSectionHeader(line)) {
            inside = false;
        }
        if (!inside) {
            (found ? after : before).push_back(line);
        }
    }
    // Blank lines around the section are removed and exactly one is put back on each side that has
    // text. Otherwise the gaps would grow each time the list is rewritten.
    while (!before.empty() && reportTrim(before.back()).empty()) {
        before.pop_back();
    }
    std::string out;
    for (const auto& line : before) {
        out += line + "\n";
    }
    out += out.empty() ? "" : "\n";
    for (const auto& line : section) {
        out += line + "\n";
    }
    // For "# a", "x", "", "# b", "y" with the header "# a" and a new section of "# a" and "z",
    // before is empty and after holds "# b" and "y". The result is "# a", "z", a blank line, "#
    // b", "y".
    if (!after.empty()) {
        out += "\n";
        size_t first = 0;
        while (first < after.size() && reportTrim(after[first]).empty()) {
            ++first;
        }
        for (size_t i = first; i < after.size(); ++i) {
            out += after[i] + "\n";
        }
    }
    return out;
}

// Makes a file name from the index and the key. The index comes first, so keys that turn into the
// same text, such as "a/b" and "a b", still get different names.
std::string crawlPictureName(int index, const std::string& key) {
    char number[16];
    // Pads to three digits, so names sort in crawl order up to 999. A larger index just gets
    // longer, and sixteen characters hold any 32-bit int with its sign, the dash and the end mark.
    std::snprintf(number, sizeof number, "%03d-", index);
    std::string name = number;
    // Works byte by byte, so a letter that takes three bytes in UTF-8 becomes three underscores.
    // The unsigned type keeps such bytes from being negative in the comparisons.
    for (unsigned char c : key) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_';
        name += plain ? static_cast<char>(c) : '_';
    }
    // Long titles made of other scripts would only add underscores.
    if (name.size() > 80) {
        // The limit includes the number prefix but not the extension, so a name has at most 84
        // characters. The text is pure ASCII by now and the cut cannot split a character.
        name.resize(80);
    }
    return name + ".png";
}

// Writes report.json, report.md and index.html in that order and stops at the first failure, which
// it returns. Files written before the failure stay in the folder.
core::Status writeCrawlReport(const std::string& dir, const CrawlResult& result,
                              const CrawlVerdict& verdict) {
    // The class tables use the app's own list even if the verdict was judged against another one
    // passed to the longer judgeCrawl.
    auto unreached = unreachedControllerClasses(result, crawlerControllerClasses());
    auto reached = reachedControllerClasses(result, crawlerControllerClasses());
    // The replace handler puts a substitute character where a string is not valid UTF-8. The
    // default handler would throw, and text read from screens could then cost the whole report.
    // The output is indented by two spaces and keeps non-ASCII letters as they are.
    if (auto s = core::files::writeAtomically(
            dir + "/report.json", reportJsonOf(result, verdict, reached, unreached)
                                          .dump(2, ' ', false, core::Json::error_handler_t::replace) +
                                      "\n");
        !s) {
        return s;
    }
    if (auto s = core::files::writeAtomically(dir + "/report.md",
                                              reportMarkdownOf(result, verdict, reached, unreached));
        !s) {
        return s;
    }
    return core::files::writeAtomically(dir + "/index.html", reportHtmlOf(result, verdict));
}
