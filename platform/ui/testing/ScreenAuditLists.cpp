// What the screen audit's findings are named by (rules and view paths), and the reviewed lists that judge
// them: the allowed exceptions and today's known defects.
#include <algorithm>

#include "platform/core/Files.h"
#include "platform/ui/testing/ScreenAudit.h"

namespace ui {

// Named after the file rather than anonymous: unity batches put it beside other files of the folder.
namespace screen_audit_lists {

// Strips blanks from both ends. A blank-only string has no first character to start from and comes
// back empty, which is how parse sees a missing field. The '\r' in the set lets lists saved with
// CRLF line ends read the same.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    // The length counts both ends: in "  a b\r" the first kept index is 2 and the last is 4, so 3
    // characters remain, "a b".
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

core::Error lineError(int line, const std::string& what) {
    return core::Error{kAuditListDomain, kAuditListMalformed, "line " + std::to_string(line) + ": " + what};
}

// Only a '*' at the very end is special; elsewhere it is an ordinary character. A lone "*" leaves
// an empty prefix, which matches every path.
bool pathMatches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*') {
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return pattern == path;
}

// A screen key of "*" names a view that every screen shows in the same place (the tab bar's faces).
bool entryMatches(const AuditListEntry& e, const std::string& screen, const AuditFinding& f) {
    return (e.screen == "*" || e.screen == screen) && e.rule == f.rule && pathMatches(e.viewPath, f.viewPath);
}

// A field as a list line can hold it: one line, no separators.
std::string field(std::string s) {
    // Line breaks become blanks before the trim, so those at the ends disappear with it.
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '|', '/');
    return trimmed(s);
}

} // namespace screen_audit_lists

// These names are the rule column of the list files. Renaming one makes parse reject every line
// that still uses the old name.
const char* auditRuleName(AuditRule rule) {
    switch (rule) {
    case AuditRule::MissingPicture:
        return "missing-picture";
    case AuditRule::ClippedText:
        return "clipped-text";
    case AuditRule::TextOutsideView:
        return "text-outside-view";
    case AuditRule::OverlappingText:
        return "overlapping-text";
    case AuditRule::LowContrast:
        return "low-contrast";
    case AuditRule::CoveredControl:
        return "covered-control";
    case AuditRule::OffWindowControl:
        return "off-window-control";
    case AuditRule::NoWayBack:
        return "no-way-back";
    case AuditRule::EmptyScreen:
        return "empty-screen";
    case AuditRule::ForeignText:
        return "foreign-text";
    case AuditRule::ShortenedText:
        return "shortened-text";
    case AuditRule::LostChild:
        return "lost-child";
    case AuditRule::SmallTouchTarget:
        return "small-touch-target";
    case AuditRule::TakesNoInput:
        return "takes-no-input";
    }
    return "?";
}

std::optional<AuditRule> auditRuleFromName(const std::string& name) {
    // Relies on the rules being numbered from 0 without gaps and on TakesNoInput being the last. A
    // rule added after it needs this bound moved, or its name is not found here.
    for (int i = 0; i <= static_cast<int>(AuditRule::TakesNoInput); ++i) {
        const auto rule = static_cast<AuditRule>(i);
        if (name == auditRuleName(rule)) {
            return rule;
        }
    }
    return std::nullopt;
}

bool AuditResult::hasErrors() const {
    return std::any_of(findings.begin(), findings.end(),
                       [](const AuditFinding& f) { return f.severity == AuditSeverity::Error; });
}

// Climbs from the view to root, or to the topmost view if root is null or not above it, then
// writes the class names from the top down. Root itself is part of the path.
std::string auditViewPath(const View& view, const View* root) {
    std::vector<const View*> chain;
    for (const View* v = &view; v;) {
        chain.push_back(v);
        if (v == root) {
            break;
        }
        ViewPtr super = v->superview();
        v = super.get();
    }
    std::string path;
    // The chain runs from the view upwards, so it is read backwards; chain[i + 1] is the superview
    // of chain[i].
    for (size_t i = chain.size(); i-- > 0;) {
        const View* v = chain[i];
        std::string name = v->className();
        if (i + 1 < chain.size()) {
            // Counts the siblings of the same class and notes how many came before this view. With
            // subviews Label, Button, Label the last is "Label[1]"; the lone Button gets no index.
            // Adding a second view of a class therefore changes the path of the first, and list
            // entries that name it exactly stop matching.
            size_t same = 0, position = 0;
            for (const auto& sibling : chain[i + 1]->subviews()) {
                if (sibling->className() == name) {
                    position = sibling.get() == v ? same : position;
                    ++same;
                }
            }
            if (same > 1) {
                name += "[" + std::to_string(position) + "]";
            }
        }
        path += (path.empty() ? "" : "/") + name;
    }
    return path;
}

// Reads one entry per line and stops at the first malformed one, so a caller gets the whole list
// or an error, never a part of it.
core::Result<std::vector<AuditListEntry>> AuditLists::parse(const std::string& text) {
    using screen_audit_lists::lineError;
    using screen_audit_lists::trimmed;
    std::vector<AuditListEntry> entries;
    std::string section;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = trimmed(text.substr(start, end - start));
        // For a last line without a line break this lands past the end and stops the loop.
        start = end + 1;
        // Blank and comment lines count too, so that the number is the line's place in the file,
        // from 1.
        ++number;
        if (line.empty() || line[0] == '#') {
            // A comment of a single word, such as "# tour", opens a section that lasts until the
            // next one; "# shared header text" has blanks in it and changes nothing. A one-word
            // remark among the entries would therefore move those below it into another section.
            if (line.size() > 2 && line.starts_with("# ") &&
                line.find_first_of(" \t", 2) == std::string::npos) {
                section = line.substr(2);
            }
            continue;
        }
        // Three separators; the reason is the rest and may hold more.
        std::vector<std::string> fields;
        size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            const size_t bar = line.find('|', from);
            if (bar == std::string::npos) {
                return lineError(number, "expected \"<screen> | <rule> | <view path or *> | <reason>\"");
            }
            fields.push_back(trimmed(line.substr(from, bar - from)));
            from = bar + 1;
        }
        // When the third bar ends the line, from equals the line's length and substr gives an
        // empty reason, refused below.
        fields.push_back(trimmed(line.substr(from)));
        AuditListEntry entry;
        entry.screen = fields[0];
        entry.viewPath = fields[2];
        entry.reason = fields[3];
        entry.line = number;
        entry.section = section;
        if (entry.screen.empty()) {
            return lineError(number, "no screen");
        }
        auto rule = auditRuleFromName(fields[1]);
        if (!rule) {
            return lineError(number, "unknown rule \"" + fields[1] + "\"");
        }
        entry.rule = *rule;
        if (entry.viewPath.empty()) {
            return lineError(number, "no view path (\"*\" matches every view)");
        }
        if (entry.reason.empty()) {
            return lineError(number, "no reason");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

core::Result<AuditLists> AuditLists::load(const std::string& allowedPath, const std::string& knownPath) {
    std::vector<AuditListEntry> lists[2];
    const std::string* paths[2] = {&allowedPath, &knownPath};
    // The allowed list is read first, so when both files are bad the error names that one.
    for (int i = 0; i < 2; ++i) {
        auto text = core::files::readAll(*paths[i]);
        if (!text) {
            return core::Error{kAuditListDomain, kAuditListUnreadable, *paths[i] + ": cannot be read"};
        }
        auto parsed = parse(*text);
        if (!parsed.ok()) {
            core::Error e = parsed.error();
            e.message = *paths[i] + ": " + e.message;
            return e;
        }
        lists[i] = std::move(parsed.value());
    }
    return AuditLists(std::move(lists[0]), std::move(lists[1]));
}

AuditLists::AuditLists(std::vector<AuditListEntry> allowed, std::vector<AuditListEntry> known)
    : allowed_(std::move(allowed)), known_(std::move(known)) {}

// Must be called for screens without findings as well: a screen counts as audited only through
// this call, and verdict finds fixed defects only on audited screens. Calls for the same screen
// add up their findings.
void AuditLists::record(const std::string& screen, const std::vector<AuditFinding>& findings) {
    if (std::find(screens_.begin(), screens_.end(), screen) == screens_.end()) {
        screens_.push_back(screen);
    }
    for (const auto& f : findings) {
        recorded_.emplace_back(screen, f);
    }
}

std::string AuditLists::formatEntry(const std::string& screen, const AuditFinding& finding) {
    using screen_audit_lists::field;
    // Bars stay in the reason, unlike in the other fields, because parse takes everything after
    // the third bar as the reason.
    std::string reason = finding.reason;
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    return field(screen) + " | " + auditRuleName(finding.rule) + " | " + field(finding.viewPath) + " | " +
           screen_audit_lists::trimmed(reason);
}

// Matches each recorded error against both lists. Errors that nothing lists are unexpected; known
// entries that no error matched are stale, if their screen was audited and their section is this
// program's. Unused allowed entries are not reported.
AuditLists::Verdict AuditLists::verdict() const {
    using screen_audit_lists::entryMatches;
    Verdict v;
    std::vector<bool> knownUsed(known_.size(), false);
    for (const auto& recorded : recorded_) {
        const std::string& screen = recorded.first;
        const AuditFinding& finding = recorded.second;
        // Warnings are left out before any matching, so they neither fail the verdict nor keep a
        // known entry in use.
        if (finding.severity != AuditSeverity::Error) {
            continue;
        }
        bool listed = std::any_of(allowed_.begin(), allowed_.end(),
                                  [&](const AuditListEntry& e) { return entryMatches(e, screen, finding); });
        for (size_t i = 0; i < known_.size(); ++i) {
            if (entryMatches(known_[i], screen, finding)) {
                knownUsed[i] = true;
                listed = true;
            }
        }
        if (!listed) {
            v.unexpected.emplace_back(screen, finding);
        }
    }
    for (size_t i = 0; i < known_.size(); ++i) {
        // An entry for every screen can be judged as soon as one screen has been recorded.
        const bool audited = known_[i].screen == "*" ? !screens_.empty()
                                                     : std::find(screens_.begin(), screens_.end(),
                                                                 known_[i].screen) != screens_.end();
        // Without an own section every entry is judged. The section limits only staleness; the
        // matching above accepts entries of all sections.
        const bool own = ownSection_.empty() || known_[i].section == ownSection_;
        if (audited && own && !knownUsed[i]) {
            v.stale.push_back(known_[i]);
        }
    }
    return v;
}

} // namespace ui
