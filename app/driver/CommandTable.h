#pragma once
// The command mode's commands as one table, sorted by name: for each its arguments, its help and its
// handler. The dispatcher finds a line's first word here, checks how many words follow, and only then calls
// the handler with the rest of the line (as typed: one separating space dropped, nothing else touched).
//
//     const CommandSpec* spec = findCommand("tab");
//     if (auto refused = spec->refuseArgumentCount(rest)) return {false, *refused};
//     return spec->handler(mode, rest, out);
//
// The help (`help`) and the README's command list (`storyapp --print-commands-markdown`) are printed from
// this table, so a command cannot be added without its help. Main thread only, like the command mode.
#include <climits>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/driver/CommandMode.h"

struct CommandSpec {
    // No upper bound on the words after the name (free text, lists of ids, sub-commands).
    static constexpr int kAnyCount = INT_MAX;
    using Handler = CommandMode::Reply (*)(CommandMode& mode, const std::string& args, std::ostream& out);

    std::string_view name;
    std::string_view usage; // the arguments' shape as the help shows it ("SECTION ROW", "[N]")
    int minArgs = 0;        // words after the name, counted as whitespace-separated words
    int maxArgs = 0;
    std::string_view missing; // the reason a line with too few words fails; empty: "NAME: needs USAGE"
    std::string_view help;    // one paragraph, wrapped when printed
    Handler handler = nullptr;

    // Why `args` (the rest of the line) has the wrong number of words for this command; nothing when the
    // count is right.
    std::optional<std::string> refuseArgumentCount(const std::string& args) const;
};

// Every command, sorted by name (checked at compile time).
std::span<const CommandSpec> commandTable();
// The command named `name`, or null.
const CommandSpec* findCommand(std::string_view name);

// `help`'s output: "commands:" and the table, two spaces in.
void printCommandHelp(std::ostream& out);
// The README's command list: the same lines as the help, in a code block.
std::string commandListMarkdown();
