#include "app/driver/ShareScreens.h"

#include <ostream>

#include "app/community/MWRecordSharer.h"
#include "app/community/Relay.h"
#include "app/community/relay/RelayOAuthView.h"
#include "app/community/relay/RelayWeiboSharers.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWHelper.h"
#include "platform/core/Config.h"
#include "platform/core/Text.h"
#include "platform/ui/Window.h"

namespace {

// The sign-in page opened by "open sinalogin" (its sharer is held while the page is open).
std::shared_ptr<RelaySina>& loginSharer() {
    static auto* sharer = new std::shared_ptr<RelaySina>();
    return *sharer;
}

std::shared_ptr<ui::ViewController> presenter() {
    auto window = MWHelper::window();
    return window ? window->rootViewController() : nullptr;
}

// Points the Weibo services at the content server when the app talks to one on the loopback interface.
void prepareSharing() {
    auto& config = core::Config::shared();
    const std::string host = config.string("host.json");
    if (host.rfind("127.0.0.1:", 0) == 0 || host.rfind("localhost:", 0) == 0) {
        const std::string base = "http://" + host;
        for (const char* key : {"weibo.sina.api", "weibo.tencent.oauth", "weibo.tencent.api"})
            config.set(key, base);
    }
    RelayRegisterWeiboSharers();
    Relay::setRootViewController(presenter());
}

std::shared_ptr<ui::ViewController> presented() {
    auto root = presenter();
    return root ? root->presentedViewController() : nullptr;
}

std::shared_ptr<RelayOAuthView> signInPage() {
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    return nav ? std::dynamic_pointer_cast<RelayOAuthView>(nav->topViewController()) : nullptr;
}

std::shared_ptr<RelayWeiboForm> composeForm() {
    if (auto sina = std::dynamic_pointer_cast<RelaySina>(presented())) return sina->form();
    if (auto tencent = std::dynamic_pointer_cast<RelayTencent>(presented())) return tencent->form();
    return nullptr;
}

// Waits for the sign-in page (loaded) or the compose form and says which is shown.
CommandMode::Reply reportShown(std::ostream& out, const std::string& what) {
    CommandMode::waitFor(
        [] {
            auto page = signInPage();
            return composeForm() || (page && !page->isLoading() && !page->pageTitle().empty());
        },
        10);
    CommandMode::pump(0.5);
    if (auto form = composeForm()) {
        out << "compose form: " << core::escapeControlCharacters(form->textView()->text()) << "\n";
        return {};
    }
    if (auto page = signInPage()) {
        out << "sign-in page: " << core::escapeControlCharacters(page->pageTitle()) << " ("
            << core::escapeControlCharacters(page->currentURL()) << ", " << page->lastStatus() << ")\n";
        return {};
    }
    return {false, what + ": neither the sign-in page nor the compose form came up"};
}

} // namespace

bool isShareScreen(const std::string& name) {
    return name == "sinalogin";
}

CommandMode::Reply openShareScreen(const std::string& name, const std::string&) {
    prepareSharing();
    if (name != "sinalogin") return {false, "open: unknown screen \"" + name + "\""};
    auto sharer = RelaySina::create();
    loginSharer() = sharer;
    sharer->setItem(RelayItem::itemWithText(""));
    sharer->promptAuthorization();
    CommandMode::waitFor([] { return signInPage() && !signInPage()->isLoading(); }, 10);
    return signInPage() ? CommandMode::Reply{} : CommandMode::Reply{false, "open sinalogin: no sign-in page"};
}

CommandMode::Reply shareCommand(const std::string& args, std::ostream& out) {
    const auto space = args.find(' ');
    const std::string verb = args.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : args.substr(space + 1);
    if (verb == "sina" || verb == "tencent") {
        auto id = CommandMode::parseIndex(rest, UINT32_MAX);
        if (!id) return {false, "share " + verb + ": " + id.error().message};
        auto stories = CommandMode::fetchStories({*id});
        if (!stories) return {false, "share " + verb + ": " + stories.error().message};
        prepareSharing();
        if (presented()) return {false, "share " + verb + ": a screen is already presented"};
        auto story = stories->front();
        MWShareData data;
        data.author = story->speakerName().value_or("");
        data.recordName = story->name().value_or("");
        data.audioUrl = story->highAudioDownLoadUrl().value_or("");
        data.imageUrl = story->picDownLoadURL().value_or("");
        if (verb == "sina") {
            MWRecordSharer::shareToSina(data);
        } else {
            MWRecordSharer::shareToTencent(data);
        }
        return reportShown(out, "share " + verb);
    }
    if (verb == "approve") {
        auto page = signInPage();
        if (!page || !page->submitForm()) return {false, "share approve: no sign-in page with a button"};
        return reportShown(out, "share approve");
    }
    if (verb == "send") {
        auto form = composeForm();
        if (!form) return {false, "share send: no compose form"};
        const auto before = RelayActivityIndicator::history().size();
        form->segmentChanged(2);
        CommandMode::waitFor([] { return RelaySharer::liveSharers().empty(); }, 10);
        CommandMode::pump(0.5);
        const auto& history = RelayActivityIndicator::history();
        for (size_t i = before; i < history.size(); ++i)
            out << "indicator: " << core::escapeControlCharacters(history[i]) << "\n";
        if (auto alert = ui::Application::shared().topAlert())
            out << "alert: " << core::escapeControlCharacters(alert->title()) << " / "
                << core::escapeControlCharacters(alert->message()) << "\n";
        return {};
    }
    if (verb == "cancel") {
        if (auto form = composeForm()) {
            form->segmentChanged(0);
        } else if (auto page = signInPage()) {
            page->cancelSignIn();
        } else {
            return {false, "share cancel: nothing to cancel"};
        }
        CommandMode::pump(0.5);
        loginSharer().reset();
        return {};
    }
    return {false, "share: sina STORY | tencent STORY | approve | send | cancel"};
}
