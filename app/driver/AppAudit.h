#pragma once
// What the tour and the crawler call a screen of this app, and the screen audit's hooks for it.
//
//     auto options = appAuditOptions();              // pending network pictures, data texts
//     ui::AuditResult result = ui::ScreenAudit(options).run();
//     report(screenKey(), result.findings);          // "MWHomeController", "MWWebViewController:关于"
//
// The visible top screen is, front to back: an overlay view that covers most of the window (the welcome
// pages, the birthday page, a panel a screen puts over everything), else what the root presents (followed
// down its own containers), else the playing page when it is raised over the tab bar, else the selected
// tab's navigation top. Inside a container the one child controller that fills the screen is followed
// (the playing page's content). The key is the class of that controller (or of the overlay view when no
// controller owns it), plus the title for the few classes that show several different screens (the web
// page: about, help, disclaimer; the sharers' sign-in page, one per service); a title that comes from data
// (an album's name) never joins the key, so that one class of screen showing a thousand albums stays one
// screen. The story menu (an overlay) is one screen whichever list opens it, except on the course pages,
// whose menu adds a story to a list by a chooser of their own: there it is keyed by the page that handles
// it, "MWNewStoryMenuView:MWEducationPlayController". The two tab roots whose controls change with the
// account (the own page, the baby show) are other screens once the user is signed in: "MWMyPageViewController
// (signed in)".
//
// Main thread only, after the launch made the window.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"
#include "platform/ui/testing/ScreenAudit.h"

struct AppScreen {
    std::string key;       // the screen key (see the file comment)
    std::string className; // the class of the top controller or overlay view
    std::string title;     // the navigation title shown, if any
    // The class of every controller on screen, containers and children included, outermost first.
    std::vector<std::string> controllerClasses;
    // How deep the screen lies: presented controllers, navigation depth, the raised playing page and
    // overlays. A tap that makes one of these grow opened a screen that needs a way back.
    struct Depth {
        int presented = 0;
        int navigation = 0;
        bool playingRaised = false;
        int overlays = 0;
        bool deeperThan(const Depth& other) const;
    } depth;
    // The top controller (null for an overlay view that no controller owns).
    std::shared_ptr<ui::ViewController> controller;
    // The overlay view on top, if any.
    ui::ViewPtr overlay;
};

// What a screen key of an account-dependent tab root ends in when the user is signed in.
inline constexpr const char* kAppScreenSignedIn = " (signed in)";

// The screen as described above. With no window yet: an empty key.
AppScreen currentAppScreen();
std::string screenKey();

// The class name of a controller: the demangled dynamic type without namespaces, as View::className().
std::string controllerClassName(const ui::ViewController& controller);

// A toast, alert or action sheet on screen, as the tour and the crawler audit it while it is up
// (ui::ScreenAudit::runFor). Its key: "Toast:<text>", "Alert:<title, else message>", "ActionSheet:<title,
// else first button>"; a toast's text joins the key as it stands, so a toast naming a story is one
// screen per story.
struct AppTransient {
    std::string key;
    std::string className; // "Toast", "AlertView", "ActionSheet"
    std::string title;     // what follows the key's colon
    ui::ViewPtr view;
};

// The transients up now: alerts, then action sheets, then toasts, each back to front.
std::vector<AppTransient> currentTransients();

// The audit's hooks for this app:
// - pendingPicture: an MWNetImageView (or a variant) that has an address but no loaded picture.
// - isDataText: text inside a table cell (or a view of a cell, such as the tiles of a grid made of cells)
//   came from the catalogue or the server: story, album and user names are data, and data is never
//   foreign text. This is a first rule that errs towards quiet: the fixed texts of settings rows sit in
//   cells too and are not judged.
ui::AuditOptions appAuditOptions();
