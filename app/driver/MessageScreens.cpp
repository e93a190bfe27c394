/*
 * Opens the message centre, a recording's comments or the in-app browser on the selected tab's
 * navigation stack. An argument is checked before its controller is built and the push comes last,
 * so a refused command leaves the stack alone.
 */
#include "app/driver/MessageScreens.h"

#include <charconv>

#include "app/community/MWWebViewController.h"
#include "app/community/messages/MWCommentController.h"
#include "app/community/messages/MWMessageCenterController.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/MWCheckinManager.h"
#include "platform/ui/NavigationController.h"

bool isMessageScreen(const std::string& name) {
    return name == "messages" || name == "comments" || name == "web";
}

CommandMode::Reply openMessageScreen(const std::string& name, const std::string& arg) {
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) return {false, "open " + name + ": no navigation on the selected tab"};
    std::shared_ptr<ui::ViewController> screen;
    if (name == "messages") {
        screen = std::make_shared<MWMessageCenterController>();
    } else if (name == "comments") {
        int32_t story = 0;
        // from_chars stops at the first character it can't use: "12x" gives 12 with end at the x,
        // so end is compared with the end of the argument. A number too large for int32_t sets ec
        // instead.
        auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), story);
        if (arg.empty() || ec != std::errc() || end != arg.data() + arg.size()) {
            return {false, "open comments: STORYID must be a number"};
        }
        screen = std::make_shared<MWCommentController>(story);
    } else {
        if (!MWIsWebAddress(arg)) return {false, "open web: URL must be an http or https address"};
        auto page = MWWebViewController::initWithUrl(arg);
        page->setTheTitle(arg);
        screen = page;
    }
    nav->pushViewController(screen, false);
    return {true, ""};
}
