#include "app/driver/BasicCommands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <typeinfo>
#include <vector>

#include "app/foundation/MWHelper.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "platform/sdk/Push.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

// The remote-control subtypes the app answers: 100 play ... 105 previous.
constexpr uint32_t kFirstRemoteSubtype = 100;
constexpr uint32_t kLastRemoteSubtype = 105;

CommandMode::Reply sendApplicationEvent(const std::string& name, const std::string& arg) {
    auto& app = ui::Application::shared();
    if (name == "resign") {
        app.resignActive();
    } else if (name == "background") {
        app.enterBackground();
    } else if (name == "foreground") {
        app.enterForeground();
    } else if (name == "active") {
        app.becomeActive();
    } else if (name == "memory") {
        app.receiveMemoryWarning();
    } else if (name == "remote") {
        auto subtype = CommandMode::parseIndex(arg, 1000);
        if (!subtype) {
            return {false, "remote subtype: " + subtype.error().message};
        }
        if (*subtype < kFirstRemoteSubtype || *subtype > kLastRemoteSubtype) {
            return {false, "remote subtype: " + arg + " is none of " + std::to_string(kFirstRemoteSubtype) +
                               " (play) to " + std::to_string(kLastRemoteSubtype) + " (previous)"};
        }
        if (!app.sendRemoteControlEvent({ui::kEventTypeRemoteControl, static_cast<int>(*subtype)})) {
            return {false, "remote-control events are not being received"};
        }
    } else if (name == "push") {
        // A push's payload is a dictionary ({"aps": {...}, ...}); anything else never arrives as a push.
        auto payload = CommandMode::parseJsonPayload(arg);
        if (!payload) {
            return {false, "push payload: " + payload.error().message};
        }
        if (!payload->is_object()) {
            return {false, "push payload: not a JSON object (a push carries {\"aps\": {...}, ...})"};
        }
        app.receiveRemoteNotification(std::move(payload).value());
    } else if (name == "pushes") {
        // The user's switches for the app in the system settings, which the push service keeps.
        if (arg != "on" && arg != "off") {
            return {false, "pushes: on or off, not \"" + arg + "\""};
        }
        sdk::PushService::shared().setEnabledRemoteNotificationTypes(
            arg == "on" ? sdk::RemoteNotificationTypeBadge | sdk::RemoteNotificationTypeSound |
                              sdk::RemoteNotificationTypeAlert
                        : sdk::RemoteNotificationTypeNone);
    } else if (name == "url") {
        if (!app.handleOpenURL(arg, "")) {
            return {false, "the address was not handled"};
        }
    } else {
        return {false, "unknown event \"" + name + "\""};
    }
    return {};
}

// Story ids separated by spaces, at least one.
core::Result<std::vector<uint32_t>> parseStoryIDWords(const std::string& text) {
    std::vector<uint32_t> ids;
    std::string words = text;
    while (true) {
        auto [word, more] = CommandMode::splitWord(words);
        if (word.empty()) break;
        auto id = CommandMode::parseIndex(word, UINT32_MAX);
        if (!id) {
            return id.error();
        }
        ids.push_back(*id);
        words = more;
    }
    if (ids.empty()) {
        return core::Error{"storyapp.command", 1, "story ids are missing"};
    }
    return ids;
}

// The view that answers a touch on `view`: the nearest of it and its ancestors that is a control, a table
// row or has a gesture recogniser (a label answers through its button or its row).
const ui::View* touchOwner(const ui::View* view) {
    for (auto* v = view; v; v = v->superview().get()) {
        if (dynamic_cast<const ui::Control*>(v) || dynamic_cast<const ui::TableViewCell*>(v) ||
            !v->gestureRecognizers().empty()) {
            return v;
        }
    }
    return nullptr;
}

// Where a person's finger would land on the view: its centre, when the touch there reaches the view, what is
// inside it, or what answers for it (a button for its title, a row for its label and its decorations);
// nothing when another view covers it (`cover`).
std::optional<ui::Point> fingerPoint(const ui::View& view, ui::ViewPtr& cover) {
    if (!ui::TestDriver::isVisible(view)) return std::nullopt;
    const ui::Rect r = view.convertRect(view.bounds(), nullptr);
    const ui::Point centre{r.midX(), r.midY()};
    auto hit = ui::Application::shared().viewAtPoint(centre);
    if (hit && (hit->isDescendantOf(view) || view.isDescendantOf(*hit))) return centre;
    if (hit) {
        const ui::View* owner = touchOwner(&view);
        if (owner && owner == touchOwner(hit.get())) return centre;
        // A text that takes no touch of its own under a clear button laid over it (an avatar's caption
        // under the avatar's button): the finger on the text presses that button.
        const auto* button = dynamic_cast<const ui::Button*>(touchOwner(hit.get()));
        if (!owner && button && button->backgroundColor().isClear() && !button->currentImage() &&
            !button->currentBackgroundImage() && button->currentTitle().empty()) {
            return centre;
        }
    }
    if (!cover) cover = hit;
    return std::nullopt;
}

// What a stroke can change: where each scroll view on screen comes to rest once its move has ended (a
// paging one on the page nearest its offset, any other inside its content), and the screen's tree (a
// swipe a recogniser answers). A stroke that leaves both as they were moved nothing.
struct StrokeState {
    std::vector<std::pair<const ui::ScrollView*, ui::Point>> rests;
    std::string tree;
    bool settling = false; // a scroll view was still moving from an earlier stroke

    static StrokeState now() {
        StrokeState state;
        for (const auto& scroll : ui::TestDriver::findAll<ui::ScrollView>()) {
            if (!ui::TestDriver::isVisible(*scroll)) continue;
            const ui::Rect b = scroll->bounds();
            ui::Point rest = b.origin;
            if (scroll->isPagingEnabled()) {
                if (b.width() > 0) rest.x = std::round(rest.x / b.width()) * b.width();
                if (b.height() > 0) rest.y = std::round(rest.y / b.height()) * b.height();
            }
            const ui::Point lo = scroll->minimumContentOffset(), hi = scroll->maximumContentOffset();
            rest = {std::clamp(rest.x, lo.x, hi.x), std::clamp(rest.y, lo.y, hi.y)};
            state.rests.emplace_back(scroll.get(), rest);
            state.settling = state.settling || scroll->isDecelerating();
        }
        state.tree = ui::dumpScreen();
        return state;
    }
    bool sameAs(const StrokeState& other) const { return rests == other.rests && tree == other.tree; }
};

} // namespace

CommandMode::Reply tapCommand(const std::string& target) {
    if (target.empty()) {
        return {false, "tap needs a text or a tag"};
    }
    // The first view showing the text that a finger reaches; a row's text selects its row.
    CommandMode::layoutAll();
    // Rows make some controls (a story row's menu button) only when first touched: make those of what
    // is on screen, so that their names can be found.
    for (const auto& view : ui::TestDriver::allViews(true)) {
        view->makeDeferredControls();
    }
    ui::ViewPtr cover;
    for (const auto& view : ui::TestDriver::findViews(target)) {
        if (auto at = fingerPoint(*view, cover)) {
            return ui::TestDriver::tapAt(*at) ? CommandMode::Reply{}
                                              : CommandMode::Reply{false, "the tap was not taken"};
        }
    }
    if (cover) {
        return {false, "\"" + target + "\" is covered by " + cover->className()};
    }
    char* end = nullptr;
    errno = 0;
    long tag = std::strtol(target.c_str(), &end, 10);
    bool isTag = end && *end == '\0' && errno == 0 && tag >= INT32_MIN && tag <= INT32_MAX &&
                 !std::isspace(static_cast<unsigned char>(target.front()));
    if (isTag) {
        auto w = MWHelper::window();
        auto v = w ? w->viewWithTag(static_cast<int>(tag)) : nullptr;
        if (v) {
            if (auto at = fingerPoint(*v, cover)) {
                return ui::TestDriver::tapAt(*at) ? CommandMode::Reply{}
                                                  : CommandMode::Reply{false, "the tap was not taken"};
            }
            if (cover) return {false, "the view tagged " + target + " is covered by " + cover->className()};
        }
    }
    return {false, "nothing to tap shows \"" + target + "\""};
}

CommandMode::Reply swipeCommand(const std::string& args) {
    auto [direction, target] = CommandMode::splitWord(args);
    // As far as a thumb goes across the phone in a quarter of a second, in a dozen moves: a pager turns one
    // page, a list scrolls.
    constexpr double kStroke = 200;
    constexpr int kMoves = 12;
    ui::Point stroke;
    if (direction == "left") {
        stroke = {-kStroke, 0};
    } else if (direction == "right") {
        stroke = {kStroke, 0};
    } else if (direction == "up") {
        stroke = {0, -kStroke};
    } else if (direction == "down") {
        stroke = {0, kStroke};
    } else {
        return {false, "swipe: \"" + direction + "\" is none of left, right, up, down"};
    }
    CommandMode::layoutAll();
    // The stroke starts on what the finger lands on: the named view's middle, else the screen's.
    std::optional<ui::Point> at;
    if (target.empty()) {
        const ui::Rect screen = ui::Screen::main().bounds();
        at = ui::Point{screen.midX(), screen.midY()};
    } else {
        ui::ViewPtr cover;
        for (const auto& view : ui::TestDriver::findViews(target)) {
            if ((at = fingerPoint(*view, cover))) break;
        }
        if (!at && cover) return {false, "\"" + target + "\" is covered by " + cover->className()};
        if (!at) return {false, "nothing to swipe shows \"" + target + "\""};
    }
    const StrokeState before = StrokeState::now();
    if (!ui::TestDriver::panAt(*at, stroke, kMoves)) {
        return {false, "the swipe was not taken"};
    }
    CommandMode::layoutAll();
    if (StrokeState::now().sameAs(before)) {
        // A pager still sliding from the last swipe takes the next stroke from where it is and comes to
        // rest on the same page: the command mode's clock runs only in a wait.
        return {false,
                before.settling
                    ? "swipe: nothing moved: the page was still settling from the last swipe (wait first)"
                    : "swipe: nothing moved (nothing there turns or scrolls " + direction + ")"};
    }
    return {};
}

CommandMode::Reply rowCommand(const std::string& args) {
    auto [sectionText, rowText] = CommandMode::splitWord(args);
    ui::TableView* table = nullptr;
    std::shared_ptr<ui::TableView> shown;
    // A screen presented over the others (a chooser over a tab) owns the row: look there first, so that a
    // visible table of the screen below is not taken for it.
    ui::ViewPtr scope;
    if (auto w = ui::Application::shared().keyWindow(); w && w->rootViewController()) {
        auto front = w->rootViewController();
        while (auto presented = front->presentedViewController()) {
            front = presented;
        }
        if (front != w->rootViewController()) scope = front->view();
    }
    for (auto& t : ui::TestDriver::findAll<ui::TableView>(scope)) {
        if (ui::TestDriver::isVisible(*t)) {
            shown = t;
            break;
        }
    }
    table = shown.get();
    if (!table) {
        return {false, "no table on screen"};
    }
    auto section =
        CommandMode::parseIndex(sectionText, static_cast<uint32_t>(std::max(0, table->numberOfSections())));
    if (!section) {
        return {false, "section: " + section.error().message};
    }
    int rows = table->numberOfRowsInSection(static_cast<int>(*section));
    auto row = CommandMode::parseIndex(rowText, static_cast<uint32_t>(std::max(0, rows)));
    if (!row) {
        return {false, "row: " + row.error().message};
    }
    if (!ui::TestDriver::selectRow(shown,
                                   ui::IndexPath{static_cast<int>(*section), static_cast<int>(*row)})) {
        return {false, "the row could not be selected"};
    }
    return {};
}

CommandMode::Reply typeCommand(const std::string& text) {
    auto& app = ui::Application::shared();
    // The text goes where a keyboard's would: to the field being edited in the window in front (a
    // dialog's field while a dialog is up). With none being edited there, that window's first visible
    // field, or editable text view, is focused first, as a finger's tap on it would.
    if (!app.textInputResponder()) {
        const auto window = app.keyInputWindow();
        if (!window) return {false, "no text field on screen"};
        bool focused = false;
        for (auto& f : ui::TestDriver::findAll<ui::TextField>(window)) {
            if (!ui::TestDriver::isVisible(*f)) continue;
            if (!f->isEnabled() || !f->becomeFirstResponder()) return {false, "the field takes no text"};
            focused = true;
            break;
        }
        for (auto& v : ui::TestDriver::findAll<ui::TextView>(window)) {
            if (focused) break;
            if (!ui::TestDriver::isVisible(*v) || !v->isEditable()) continue;
            if (!v->becomeFirstResponder()) return {false, "the text view takes no text"};
            focused = true;
        }
        if (!focused) return {false, "no text field on screen"};
    }
    return ui::TestDriver::sendText(text) ? CommandMode::Reply{}
                                          : CommandMode::Reply{false, "the field takes no text"};
}

CommandMode::Reply keyCommand(const std::string& name) {
    ui::Application::Key key;
    if (name == "backspace") {
        key = ui::Application::Key::Backspace;
    } else if (name == "return") {
        key = ui::Application::Key::Return;
    } else {
        return {false, "key: backspace or return"};
    }
    return ui::TestDriver::sendKey(key) ? CommandMode::Reply{}
                                        : CommandMode::Reply{false, "no text field is being edited"};
}

CommandMode::Reply backCommand() {
    auto nav = MWHelper::selectedNavigationController();
    if (!nav || nav->popViewController(true) == nullptr) {
        return {false, "nothing to go back from"};
    }
    return {};
}

CommandMode::Reply tabCommand(const std::string& arg) {
    auto tabs = MWHelper::tabBarController();
    if (!tabs || !tabs->itemsView()) {
        return {false, "no tab bar"};
    }
    // Over the splash or the welcome pages the tab buttons cannot be reached, and the start would take the
    // tab back: refused, as a finger could not do it.
    for (const auto& splash : ui::TestDriver::findAll<MWSplashView>()) {
        if (ui::TestDriver::isVisible(*splash)) return {false, "the splash is on screen: wait until it goes"};
    }
    for (const auto& welcome : ui::TestDriver::findAll<MWNewSplash40View>()) {
        if (ui::TestDriver::isVisible(*welcome)) {
            return {false, "the welcome pages are on screen: finish them first (welcome done)"};
        }
    }
    auto count = static_cast<uint32_t>(tabs->itemsView()->tabItems().size());
    auto index = CommandMode::parseIndex(arg.empty() ? "0" : arg, count);
    if (!index) {
        return {false, "tab: " + index.error().message};
    }
    // The finger on the tab's button, so the tab bar's own tap handling runs (its statistics included).
    CommandMode::layoutAll();
    auto button = tabs->itemsView()->buttonAtIndex(*index);
    if (!button) return {false, "tab: the tab bar has no button " + arg};
    ui::ViewPtr cover;
    if (auto at = fingerPoint(*button, cover)) {
        return ui::TestDriver::tapAt(*at) ? CommandMode::Reply{}
                                          : CommandMode::Reply{false, "the tap was not taken"};
    }
    if (cover) return {false, "tab: the tab bar is covered by " + cover->className()};
    // A tab bar hidden for the moment (under a pushed screen that hides it): its button's own handler, but
    // only while nothing lies over the tabs' screens, which no finger could get past.
    if (auto presented = tabs->presentedViewController(); presented && presented->isOnScreen()) {
        const ui::ViewController& shown = *presented;
        return {false, "tab: the tab bar lies under a screen presented over the tabs (" +
                           ui::classNameOf(typeid(shown)) + ")"};
    }
    const auto& app = ui::Application::shared();
    if (!app.visibleAlerts().empty() || !app.visibleActionSheets().empty()) {
        return {false, "tab: an alert or action sheet is up"};
    }
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    return {};
}

CommandMode::Reply waitCommand(const std::string& arg) {
    auto seconds = CommandMode::parseSeconds(arg.empty() ? "1" : arg);
    if (!seconds) {
        return {false, "wait: " + seconds.error().message};
    }
    CommandMode::pump(*seconds);
    return {};
}

CommandMode::Reply eventCommand(CommandMode& mode, const std::string& args) {
    auto [name, arg] = CommandMode::splitWord(args);
    if (name == "terminate") {
        // As on the phone, a terminated app ends: the command mode's way out tells the app it terminates,
        // saves everything and ends the process.
        if (!arg.empty()) return {false, "terminate takes no argument"};
        mode.requestQuit();
        return {};
    }
    return sendApplicationEvent(name, arg);
}

CommandMode::Reply playCommand(const std::string& args) {
    auto ids = parseStoryIDWords(args);
    if (!ids) {
        return {false, "play: " + ids.error().message};
    }
    return CommandMode::playStories(*ids);
}

CommandMode::Reply downloadCommand(const std::string& args) {
    auto ids = parseStoryIDWords(args);
    if (!ids) {
        return {false, "download: " + ids.error().message};
    }
    return CommandMode::downloadStories(*ids);
}

CommandMode::Reply pngCommand(const std::string& path) {
    if (path.empty()) {
        return {false, "png needs a path"};
    }
    auto status = CommandMode::savePng(path);
    return status ? CommandMode::Reply{} : CommandMode::Reply{false, status.error().message};
}

CommandMode::Reply welcomeCommand(const std::string& args) {
    if (args != "done") return {false, "welcome: done"};
    for (const auto& welcome : ui::TestDriver::findAll<MWNewSplash40View>()) {
        if (!ui::TestDriver::isVisible(*welcome) || !welcome->doneButton()) continue;
        auto scroll = welcome->scrollView();
        scroll->setContentOffset({scroll->contentSize().width - scroll->bounds().size.width, 0});
        CommandMode::layoutAll();
        if (!ui::TestDriver::tap(welcome->doneButton()))
            return {false, "welcome: the done button cannot be reached"};
        CommandMode::pump(1);
        return {};
    }
    return {false, "welcome: the welcome pages are not on screen"};
}

CommandMode::Reply dumpCommand(const std::string& args, std::ostream& out) {
    CommandMode::layoutAll();
    if (args == "--top") {
        // The screen on top only: what is presented over everything, else the selected tab's top screen.
        auto w = ui::Application::shared().keyWindow();
        std::shared_ptr<ui::ViewController> top = w ? w->rootViewController() : nullptr;
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        if (top && top == (w ? w->rootViewController() : nullptr)) {
            if (auto nav = MWHelper::selectedNavigationController()) top = nav->topViewController();
        }
        if (!top || !top->isViewLoaded()) return {false, "no screen on top"};
        out << ui::dumpView(*top->view());
        return {};
    }
    if (!args.empty()) return {false, "dump takes nothing or --top"};
    out << ui::dumpScreen() << CommandMode::describePlayer() << "\n";
    return {};
}
