/*
 * Opens a contest entry by its id and works the entry page's own controls for the command mode.
 * Opening fetches the entry from the server, hands the result to the page opener and waits until
 * the page's requests are finished. The praise and comment commands find the page again as the top
 * of the selected navigation controller, act on it and print its counter bar. Server waits are
 * bounded by one shared limit, so a silent server ends in a failed reply.
 */
#include "app/driver/ContestEntryCommands.h"

#include <charconv>
#include <ostream>

#include "app/community/messages/MWCommentActions.h"
#include "app/community/messages/MWMessageCenterController.h"
#include "app/contest/MWNewGoodSoundPlayView.h"
#include "app/contest/entry/MWEntryPageOpener.h"
#include "app/foundation/MWHelper.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/core/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/TestDriver.h"

namespace {

constexpr double kEntryCommandWaitSeconds = 10;

// Turns the two callbacks into values a waiting loop can poll. Both set done, so the waiter must
// look at error first to tell a failure from an answer.
class EntryCommandListener : public MWBaseActionDelegate {
public:
    void onAction(const std::shared_ptr<MWBaseAction>&, const core::Error& e) override {
        error = e;
        done = true;
    }
    void onAction(const std::shared_ptr<MWBaseAction>&, const MWActionData& d) override {
        data = d;
        done = true;
    }
    bool done = false;
    std::optional<core::Error> error;
    MWActionData data;
};

// The whole text must be one positive 32-bit number. "12x" stops before the end, an empty text or
// "x" is no number, 2147483648 is out of range, and "0" or "-3" fails the last check; all give
// nullopt.
std::optional<int32_t> entryCommandID(const std::string& text) {
    int32_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

std::shared_ptr<MWNewGoodSoundPlayView> entryCommandTopPage() {
    auto nav = MWHelper::selectedNavigationController();
    return nav ? std::dynamic_pointer_cast<MWNewGoodSoundPlayView>(nav->topViewController()) : nullptr;
}

// Waits until the page has no counter, praise or comment request running (bounded).
bool entryCommandSettle(const std::shared_ptr<MWNewGoodSoundPlayView>& page) {
    // The state is read from the page on every turn, and the wait ends once all four request
    // pointers are empty together. False means the time ran out.
    return CommandMode::waitFor(
        [&] {
            const auto& s = page->entryState();
            return !s.infoAction && !s.praiseAction && !s.playCountAction && !s.action;
        },
        kEntryCommandWaitSeconds);
}

CommandMode::Reply entryCommandOpen(const std::string& what, const std::string& arg) {
    auto id = entryCommandID(arg);
    if (!id) return {false, "open " + what + ": needs an entry id above 0"};
    auto nav = MWHelper::selectedNavigationController();
    if (!nav) return {false, "open " + what + ": no navigation controller"};
    auto listener = std::make_shared<EntryCommandListener>();
    auto action = std::make_shared<MWGetStoryInfoAction>(*id);
    // The delegate is set before the start, so no answer can come in unheard. The local pointers
    // keep listener and action alive through the wait.
    action->setActionDelegate(listener);
    action->start();
    if (!CommandMode::waitFor([&] { return listener->done; }, kEntryCommandWaitSeconds)) {
        // The delegate is taken off before the cancel, so giving up cannot call back into the
        // listener.
        action->setActionDelegate({});
        action->cancel();
        return {false, "open " + what + ": the server did not answer"};
    }
    if (listener->error) return {false, "open " + what + ": " + listener->error->describe()};
    auto data = listener->data.as<MWGVData>();
    // The cast gives null for an answer of another type, which is reported like an empty list.
    if (!data || data->itemList.empty()) return {false, "open " + what + ": the server has no entry " + arg};
    MWEntryPageOpening how;
    how.isGame = data->itemList.front()->gameID > 0;
    how.isActivity = how.isGame;
    // The clamp comes before the unsigned cast: a gameID of -1 becomes 0 and not 4294967295. Such
    // an entry also has both contest flags false.
    how.gameID = static_cast<uint32_t>(std::max(0, data->itemList.front()->gameID));
    auto page = MWEntryPageOpener::openEntryPage(nav, data->itemList, 0, how);
    if (!page) return {false, "open " + what + ": the page could not be opened"};
    // Work already due runs first; otherwise the wait could find no request started yet and end at
    // once.
    ui::TestDriver::runDue();
    if (!entryCommandSettle(page)) return {false, "open " + what + ": the page's requests did not finish"};
    if (what == "author") {
        page->fingureImagePress();
        ui::TestDriver::runDue();
        // If the entry page is still on top after the tap, nothing was pushed, and the command
        // reports that instead of "ok".
        if (nav->topViewController() == page) return {false, "open author: no author's page is set up"};
    }
    return {};
}

void entryCommandPrintBar(std::ostream& out, const MWNewGoodSoundPlayView& page) {
    // A page without a current record prints entry 0.
    const auto& bar = page.counterBar();
    out << "entry " << (page.currentRecord() ? page.currentRecord()->recordID : 0) << ": listens "
        << bar.listen << ", shares " << bar.share << ", praises " << bar.praise << ", comments "
        << bar.comment << (bar.praised ? ", praised" : "") << "\n";
}

} // namespace

bool isContestEntryScreen(const std::string& name) {
    return name == "entry" || name == "author";
}

CommandMode::Reply openContestEntryScreen(const std::string& name, const std::string& arg) {
    return entryCommandOpen(name, arg);
}

CommandMode::Reply entryCommand(const std::string& args, std::ostream& out) {
    auto page = entryCommandTopPage();
    if (!page) return {false, "entry: no entry page on top (open entry ENTRYID)"};
    // Only the first space splits, so a comment keeps its own spaces: "comment so nice" gives the
    // verb "comment" and the text "so nice". Without a space the whole text is the verb and the
    // rest is empty.
    const auto space = args.find(' ');
    const std::string verb = args.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : args.substr(space + 1);
    if (verb == "praise") {
        // The toast count and the praise count are taken before the tap. Only a toast added after
        // it is quoted, so an older message is not mistaken for the answer, and only a higher
        // count passes as a praise.
        const size_t toasts = ui::Application::shared().toastHistory().size();
        const auto praisesBefore = page->counterBar().praise;
        page->entryViews().socialView->itemTapped(MWSocialView::kPraiseIconTag);
        if (!entryCommandSettle(page)) return {false, "entry praise: the server did not answer"};
        const auto& history = ui::Application::shared().toastHistory();
        const std::string toast =
            history.size() > toasts ? core::escapeControlCharacters(history.back()) : std::string();
        // A praise the page refused (given before, an entry under review) counts nothing: the answer says
        // so, with the page's own words where it showed some.
        if (page->counterBar().praise <= praisesBefore) {
            return {false,
                    "entry praise: not counted" + (toast.empty() ? std::string() : " (" + toast + ")")};
        }
        if (!toast.empty()) out << toast << "\n";
        entryCommandPrintBar(out, *page);
        return {};
    }
    if (verb == "comment") {
        if (!page->openCommentInput(nullptr)) return {false, "entry comment: not signed in"};
        if (!page->sendComment(rest)) {
            // The input was opened a moment ago, so it is closed again when the text is refused;
            // otherwise it would stay over the page.
            page->closeCommentInput();
            return {false, "entry comment: a comment needs some text"};
        }
        // The running comment is a shared action, so the wait is for that action to be gone. The
        // due UI work after it lets the page update before the bar is printed.
        if (!CommandMode::waitFor([] { return !MWPostCommentAction::currentAction(); },
                                  kEntryCommandWaitSeconds))
            return {false, "entry comment: the server did not answer"};
        ui::TestDriver::runDue();
        entryCommandPrintBar(out, *page);
        return {};
    }
    return {false, "entry: praise | comment TEXT"};
}
