#pragma once
// MWOutsideLink: the one way an address leaves the application for the desktop (the system browser or mail
// program). Only http and https addresses with a host, and mailto addresses, are handed on; anything else
// (other schemes, white space, control characters) is refused and logged without its text.
//
//   MWOutsideLink::open("mailto:help@example.com");   // true when handed to the opener
//
// The opener receives the address as one value. By default the address goes to ui::Application::openURL,
// which records it and hands it to the application's system opener: in the desktop window that is
// openOnDesktop (installDesktopOpener), the desktop's opener started with the address as one argument of
// its own process (no shell ever parses it); headless runs and tests set none and only record.
//
// Thread contract: main thread.
#include <functional>
#include <string>

class MWOutsideLink {
public:
    using Opener = std::function<bool(const std::string& address)>;

    // The rule: "http://host…", "https://host…" (scheme in any case) or "mailto:…", with no white space or
    // control characters.
    static bool isOpenable(const std::string& address);
    // Checks the rule, then hands the address to the opener; false when refused or the opener failed.
    static bool open(const std::string& address);

    // Replaces the opener (an empty function restores the default).
    static void setOpener(Opener opener);
    // Starts "xdg-open ADDRESS" directly (posix_spawnp, the address one argv element) and does not wait for
    // it; false when it could not be started. Checks the rule itself too.
    static bool spawnDesktopOpener(const std::string& address);
    // Whether an executable "xdg-open" is on the PATH.
    static bool desktopOpenerAvailable();
    // The desktop window's system opener: an address the rule allows goes to spawnDesktopOpener; when
    // there is no desktop opener, or the address is of a kind the desktop cannot open (tel:, sms:), the
    // user is told so with a toast and nothing is started.
    static bool openOnDesktop(const std::string& address);
    // What the user is told when the desktop has no program that opens addresses.
    static constexpr const char* kNoOpenerMessage = "这台电脑上没有找到能打开链接的程序，链接没有打开";
    // Makes openOnDesktop the application's system opener (the desktop window, at its start).
    static void installDesktopOpener();
};
