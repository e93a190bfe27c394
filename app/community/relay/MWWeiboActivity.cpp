/*
 * Finds the campaign that runs now for a Weibo service and shows it as a pop-up. showForWeiboType
 * is the way in: it asks the manager for the texts, builds the alert through create, puts it on
 * the window and then posts the success notification. The two buttons lead back to alertbackPress
 * and alertActPress, which both take the pop-up off its superview; the second then opens the
 * campaign address.
 */
#include "app/community/relay/MWWeiboActivity.h"

#include <cmath>

#include "app/community/relay/RelaySharer.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Numbers.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

core::Json MWWeiboActivityManager::weiboActivityInfoWithWeiboType(const std::string& weiboType) const {
    core::Json result = core::Json::object();
    const int64_t now = static_cast<int64_t>(std::floor(core::Clock::current()));
    // An unknown title gives -1, the type of neither service, so the entries of both are passed
    // over.
    const int64_t wanted = weiboType == "新浪微博" ? 22 : weiboType == "腾讯微博" ? 21 : -1;
    auto table = core::PropertyList::read(MWUtilityClass::fileWithPath("weiboInfo.plist"));
    if (!table || !table->is_array()) return result;
    for (const auto& entry : *table) {
        // Stops once an entry has given a text; a running entry with neither text leaves the
        // result empty and the search goes on.
        if (!result.empty()) break;
        if (!entry.is_object()) continue;
        const auto number = [&entry](const char* key) {
            auto it = entry.find(key);
            return it == entry.end() ? std::optional<int64_t>() : core::Numbers::toInt64(*it);
        };
        const auto type = number("type"), start = number("start_time"), end = number("end_time");
        // Both ends are excluded: with start 100 and end 200 the campaign runs from 101 to 199. An
        // entry lacking one of the three numbers is passed over.
        if (!type || !start || !end || *type != wanted || !(*start < now && now < *end)) continue;
        for (const auto& [from, to] : {std::pair<const char*, const char*>{"describe_msg", "message"},
                                       std::pair<const char*, const char*>{"download_url", "download_url"}}) {
            if (auto it = entry.find(from); it != entry.end() && it->is_string()) result[to] = *it;
        }
    }
    return result;
}

MWWeiboActivityAlert::MWWeiboActivityAlert(const std::string& message, const std::string& runurl)
    : ui::Button(ui::Rect{0, 0, ui::Screen::main().bounds().size.height, 320}), activityStr_(runurl) {
    (void)message;
}

// Two stages are needed because build calls shared_from_this, which works only once a shared_ptr
// owns the alert, so not in the constructor.
std::shared_ptr<MWWeiboActivityAlert> MWWeiboActivityAlert::create(const std::string& message,
                                                                   const std::string& runurl) {
    auto alert = std::make_shared<MWWeiboActivityAlert>(message, runurl);
    alert->build(message);
    return alert;
}

std::shared_ptr<MWWeiboActivityAlert> MWWeiboActivityAlert::showForWeiboType(const std::string& weiboType) {
    const core::Json info = MWWeiboActivityManager().weiboActivityInfoWithWeiboType(weiboType);
    if (info.empty()) return nullptr;
    auto alert =
        create("      " + info.value("message", std::string()), info.value("download_url", std::string()));
    MWHelper::addSubviewToWindowFront(alert);
    core::NotificationCenter::defaultCenter().post(kWeiboShareAlertSuccessNotification);
    return alert;
}

void MWWeiboActivityAlert::build(const std::string& message) {
    const ui::Rect whole = bounds();
    // The half-transparent layer is a sibling of the container, not its parent, since its alpha
    // would also fade the views inside it.
    auto dim = std::make_shared<ui::View>(whole);
    dim->setBackgroundColor(ui::Color::black());
    dim->setAlpha(0.5);
    addSubview(dim);
    auto container = std::make_shared<ui::View>(whole);
    container->setBackgroundColor(ui::Color::clear());
    addSubview(container);

    auto card = std::make_shared<ui::ImageView>(ui::Rect{56, 75, 368, 171});
    card->setImageNamed("weiboActBg.png");
    container->addSubview(card);

    // Weak, because the alert owns the buttons and they own the handlers; a strong pointer would
    // keep the alert alive after its removal.
    std::weak_ptr<MWWeiboActivityAlert> weak =
        std::static_pointer_cast<MWWeiboActivityAlert>(shared_from_this());
    auto close = ui::Button::create(ui::ButtonType::Custom, ui::Rect{118, 230, 93, 33});
    close->setImageNamed("weiboActClose.png");
    close->setAccessibilityLabel("关闭");
    close->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->alertbackPress();
    });
    container->addSubview(close);
    auto go = ui::Button::create(ui::ButtonType::Custom, ui::Rect{268, 230, 93, 33});
    go->setImageNamed("weiboToAct.png");
    go->setAccessibilityLabel("去看看");
    go->addHandler(ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->alertActPress();
    });
    container->addSubview(go);

    // The campaign font when the bundle has it, else the system font of the same size.
    const ui::Font font = ui::Font::named("DFPHaiBaoW12-GB", 18);
    label_ = std::make_shared<ui::Label>();
    label_->setFont(font);
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(ui::LineBreakMode::CharWrap);
    label_->setText(message);
    label_->setBackgroundColor(ui::Color::clear());
    label_->setTextColor(ui::Color{0, 0.27, 0.47, 1});
    // Measured at the fixed width with a very large height limit, the label gets its full height;
    // a text 200 high in the 90 high scroll view leaves 110 to scroll.
    const ui::Size measured = label_->sizeThatFits(ui::Size{288, 1e6});
    label_->setFrame(ui::Rect{0, 0, 288, measured.height});
    scroll_ = std::make_shared<ui::ScrollView>(ui::Rect{103, 140, 288, 90});
    scroll_->setBackgroundColor(ui::Color::clear());
    scroll_->setShowsVerticalScrollIndicator(false);
    scroll_->setShowsHorizontalScrollIndicator(false);
    scroll_->setPagingEnabled(true);
    scroll_->setScrollEnabled(true);
    scroll_->setContentSize(ui::Size{288, measured.height});
    scroll_->addSubview(label_);
    container->addSubview(scroll_);
}

void MWWeiboActivityAlert::alertbackPress() {
    removeFromSuperview();
}

void MWWeiboActivityAlert::alertActPress() {
    // Removal may drop the last other owner, and the address below is a reference into this
    // object, so it is kept alive until the end.
    auto keep = std::static_pointer_cast<MWWeiboActivityAlert>(shared_from_this());
    removeFromSuperview();
    const std::string& url = activityStr_;
    // rfind from position 0 can match only at the start, so this is a case-sensitive prefix test;
    // an empty address fails it and the press just closes the pop-up.
    const bool allowed =
        url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 || url.rfind("mailto:", 0) == 0;
    if (allowed && url.find_first_of(" \r\n\t") == std::string::npos) ui::Application::shared().openURL(url);
}
