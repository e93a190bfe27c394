#pragma once
// MWOutsideLink: the one way an address leaves the application for the desktop (the system browser or mail
// program). Only http and https addresses with a host, and mailto addresses, are handed on; anything else
// (other schemes, white space, control characters) is refused and logged without its text.
//
//   MWOutsideLink::open("mailto:help@example.com");   // true when handed to the opener
//
// The opener receives the address as one value. In the program it is the desktop's opener started as one
// argument of its own process (spawnDesktopOpener: no shell ever parses the address); by default, and in
// tests, the address goes to ui::Application::openURL, which records it.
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
};
