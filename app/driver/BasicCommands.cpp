#include "app/driver/BasicCommands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "app/foundation/MWHelper.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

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
    } else if (name == "terminate") {
        app.terminate();
    } else if (name == "memory") {
        app.receiveMemoryWarning();
    } else if (name == "remote") {
        auto subtype = CommandMode::parseIndex(arg, 1000);
        if (!subtype) {
            return {false, "remote subtype: " + subtype.error().message};
        }
        if (!app.sendRemoteControlEvent({ui::kEventTypeRemoteControl, static_cast<int>(*subtype)})) {
            return {false, "remote-control events are not being received"};
        }
    } else if (name == "push") {
        // A payload that is not JSON is sent as a string, as a push with plain text would be.
        auto payload = CommandMode::parseJsonPayload(arg);
        if (!payload && payload.error().code != 2) {
            return {false, "push payload: " + payload.error().message};
        }
        app.receiveRemoteNotification(payload ? std::move(payload).value() : core::Json(arg));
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

} // namespace

CommandMode::Reply tapCommand(const std::string& target) {
    if (target.empty()) {
        return {false, "tap needs a text or a tag"};
    }
    if (ui::TestDriver::tapText(target)) {
        return {};
    }
    char* end = nullptr;
    errno = 0;
    long tag = std::strtol(target.c_str(), &end, 10);
    bool isTag = end && *end == '\0' && errno == 0 && tag >= INT32_MIN && tag <= INT32_MAX &&
                 !std::isspace(static_cast<unsigned char>(target.front()));
    if (isTag) {
        auto w = MWHelper::window();
        auto v = w ? w->viewWithTag(static_cast<int>(tag)) : nullptr;
        if (v && ui::TestDriver::tap(v)) {
            return {};
        }
    }
    return {false, "nothing to tap shows \"" + target + "\""};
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
    for (auto& f : ui::TestDriver::findAll<ui::TextField>()) {
        if (ui::TestDriver::isVisible(*f)) {
            return ui::TestDriver::typeText(f, text) ? CommandMode::Reply{}
                                                     : CommandMode::Reply{false, "the field takes no text"};
        }
    }
    return {false, "no text field on screen"};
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
    auto count = static_cast<uint32_t>(tabs->itemsView()->tabItems().size());
    auto index = CommandMode::parseIndex(arg.empty() ? "0" : arg, count);
    if (!index) {
        return {false, "tab: " + index.error().message};
    }
    tabs->switchTab(*index);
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

CommandMode::Reply eventCommand(const std::string& args) {
    auto [name, arg] = CommandMode::splitWord(args);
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

CommandMode::Reply dumpCommand(std::ostream& out) {
    CommandMode::layoutAll();
    out << ui::dumpScreen() << CommandMode::describePlayer() << "\n";
    return {};
}
