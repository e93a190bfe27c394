/*
 * Decides whether an address may leave the application and passes allowed ones to a program
 * outside it. open() applies the rule and then uses a replacement opener if one is set, otherwise
 * the application object. Once installDesktopOpener() has run, that object calls openOnDesktop(),
 * which looks for xdg-open on the PATH and starts it as a separate process. The rule is tested
 * again at the later steps because each can be called without going through open().
 */
#include "app/community/browser/MWOutsideLink.h"

#include <spawn.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/core/Log.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"

extern char** environ;

namespace {

constexpr const char* kLogTag = "outside-link";

// A function-local static is built on first use, so no caller can meet it unconstructed; it starts
// empty, which open() reads as "use the application".
MWOutsideLink::Opener& opener() {
    static MWOutsideLink::Opener o;
    return o;
}

// Only the text is lowered, so the prefix must be given in lower case. The cast matters because
// std::tolower is undefined for negative char values.
bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool MWOutsideLink::isOpenable(const std::string& address) {
    const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
    if (!clean) return false;
    for (const char* scheme : {"http://", "https://"}) {
        if (startsWithNoCase(address, scheme)) {
            const std::string rest = address.substr(std::char_traits<char>::length(scheme));
            const size_t hostEnd = rest.find_first_of("/?#");
            return hostEnd != 0 && !rest.empty();
        }
    }
    // "mailto:" is 7 characters long, so at least one more must follow.
    return startsWithNoCase(address, "mailto:") && address.size() > 7;
}

bool MWOutsideLink::open(const std::string& address) {
    if (!isOpenable(address)) {
        LOG_INFO(kLogTag, "refused to open an address that is not http, https or mailto");
        return false;
    }
    if (opener()) return opener()(address);
    auto& app = ui::Application::shared();
    return app.canOpenURL(address) && app.openURL(address);
}

void MWOutsideLink::setOpener(Opener o) {
    opener() = std::move(o);
}

bool MWOutsideLink::spawnDesktopOpener(const std::string& address) {
    if (!isOpenable(address)) return false;
    std::string program = "xdg-open";
    std::string argument = address;
    // posix_spawnp takes mutable char pointers, so they point into local string copies; the child
    // has its own copy of the arguments once the call returns.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The result is an error number, with 0 for success. Success means the process was started,
    // not that the address was opened: the exit status is collected later and not examined.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        LOG_WARN(kLogTag, "the desktop opener could not be started");
        return false;
    }
    // The opener hands over to the desktop and ends; reap it off the main thread so no zombie stays.
    std::thread([pid] {
        int status = 0;
        (void)waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool MWOutsideLink::desktopOpenerAvailable() {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry is skipped instead of being read as the current folder.
        if (folder.empty()) continue;
        if (::access((folder + "/xdg-open").c_str(), X_OK) == 0) return true;
    }
    return false;
}

bool MWOutsideLink::openOnDesktop(const std::string& address) {
    if (!isOpenable(address)) {
        ui::Toast::show("这台电脑打不开这种链接", 2.0);
        return false;
    }
    // The search runs first, so nothing is spawned when no opener is found; a failed start gives
    // the user the same message.
    if (!desktopOpenerAvailable() || !spawnDesktopOpener(address)) {
        ui::Toast::show(kNoOpenerMessage, 3.0);
        return false;
    }
    return true;
}

void MWOutsideLink::installDesktopOpener() {
    ui::Application::shared().setSystemOpener(&MWOutsideLink::openOnDesktop);
}
