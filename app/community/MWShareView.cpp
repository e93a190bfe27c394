#include "app/community/MWShareView.h"

#include <mutex>

#include "app/foundation/MWHelper.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kFirstShareTag = kMWShareTagWeChatFriend;
constexpr int kLastShareTag = kMWShareTagQRCode;

// The titles in tag order.
const std::vector<std::string>& allShareTitles() {
    static const std::vector<std::string> titles = {"微信好友", "朋友圈",   "QQ好友", "QQ空间",
                                                    "新浪微博", "腾讯微博", "短信",   "二维码"};
    return titles;
}

std::vector<shareData> shareItemsUpTo(int lastTag) {
    std::vector<shareData> items;
    for (int tag = kFirstShareTag; tag <= lastTag; ++tag) {
        items.push_back(shareData{MWShareView::titleForTag(tag), tag});
    }
    return items;
}

// Made with the main screen's bounds; taken off the screen when it leaves the slot.
core::SharedSlot<MWShareView>& shareViewSlot() {
    static auto* slot = new core::SharedSlot<MWShareView>(
        {.make = [] { return std::make_shared<MWShareView>(ui::Screen::main().bounds()); },
         .retire = [](const std::shared_ptr<MWShareView>& panel) { panel->removeFromSuperview(); }});
    return *slot;
}

} // namespace

std::shared_ptr<MWShareView> MWShareView::sharedInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    return shareViewSlot().get();
}

void MWShareView::destroyInstance() {
    STORYAPP_DCHECK_MAIN_THREAD();
    shareViewSlot().reset();
}

std::string MWShareView::titleForTag(int tag) {
    if (tag < kFirstShareTag || tag > kLastShareTag) {
        return {};
    }
    return allShareTitles()[static_cast<size_t>(tag - kFirstShareTag)];
}

std::string MWShareView::iconNameForTag(int tag) {
    return "icon_" + std::to_string(tag - 888) + ".png";
}

MWShareView::MWShareView(ui::Rect frame)
    : ui::View(frame), names_(allShareTitles()), shares_(shareItemsUpTo(kLastShareTag)) {}

void MWShareView::modifyItems() {
    STORYAPP_DCHECK_MAIN_THREAD();
    shares_ = shareItemsUpTo(kMWShareTagSms);
}

void MWShareView::reSetShareData() {
    STORYAPP_DCHECK_MAIN_THREAD();
    shares_ = shareItemsUpTo(kLastShareTag);
}

void MWShareView::show() {
    STORYAPP_DCHECK_MAIN_THREAD();
    viewHeight_ = shares_.size() < 5 ? 150 : 240;
    initContentUi();
    auto window = MWHelper::window();
    if (!window) {
        return;
    }
    MWHelper::addSubviewToWindowFront(shared_from_this());
    appearAnimation();
}

void MWShareView::dismiss() {
    STORYAPP_DCHECK_MAIN_THREAD();
    disAppearAnimation();
}

void MWShareView::shareClick(ui::Button& sender) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The delegate may show the panel again from its answer: keep this panel alive through it.
    auto keep = shared_from_this();
    if (auto d = shareDelegate_.lock()) {
        d->shareItemClick(sender.tag());
    }
    dismiss();
}

void MWShareView::shareCancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto keep = shared_from_this();
    if (auto d = shareDelegate_.lock()) {
        d->shareItemCancel();
    }
    dismiss();
}

void MWShareView::initContentUi() {
    // Each showing builds its content anew from the current items.
    for (auto subviews = this->subviews(); const auto& v : subviews) {
        v->removeFromSuperview();
    }
    itemButtons_.clear();
    initCotentViews();
    initItems();
}

void MWShareView::initCotentViews() {
    const ui::Rect b = bounds();
    maskView_ = std::make_shared<ui::View>(b);
    maskView_->setBackgroundColor(ui::Color::black());
    maskView_->setAlpha(0);
    maskView_->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // Children of the panel go with it; their handlers reach it directly.
    tap->addHandler([this](ui::GestureRecognizer&) { shareCancel(); });
    maskView_->addGestureRecognizer(tap);
    addSubview(maskView_);

    const double height = static_cast<double>(viewHeight_);
    shareView_ = std::make_shared<ui::View>(ui::Rect(0, b.height() + height, b.width(), height));
    shareView_->setBackgroundColor(ui::Color::whiteColor());
    addSubview(shareView_);

    addCentredLabel(*shareView_, ui::Rect(0, 20, b.width(), 18), "分享到", 17, ui::Color::rgb(88, 77, 70));
}

void MWShareView::initItems() {
    addItemButtons(ItemGrid{.left = 18,
                            .top = 50,
                            .columnStep = 75,
                            .rowStep = 92,
                            .buttonSize = 57,
                            .labelInset = 0,
                            .labelGap = 10,
                            .labelWidth = 57,
                            .labelHeight = 14,
                            .fontSize = 13});
}

void MWShareView::addItemButtons(const ItemGrid& grid) {
    for (size_t i = 0; i < shares_.size(); ++i) {
        const auto& item = shares_[i];
        const double x = static_cast<double>(i % 4) * grid.columnStep + grid.left;
        const double y = static_cast<double>(i / 4) * grid.rowStep + grid.top;
        auto button =
            ui::Button::create(ui::ButtonType::Custom, ui::Rect(x, y, grid.buttonSize, grid.buttonSize));
        button->setBackgroundColor(ui::Color::clear());
        button->setTag(item.type);
        button->setImageNamed(iconNameForTag(item.type));
        button->setAccessibilityLabel(item.name);
        button->addHandler(ui::ControlEventTouchUpInside,
                           [this](ui::Control& c) { shareClick(static_cast<ui::Button&>(c)); });
        shareView_->addSubview(button);
        itemButtons_.push_back(button);

        addCentredLabel(*shareView_,
                        ui::Rect(x - grid.labelInset, button->frame().maxY() + grid.labelGap, grid.labelWidth,
                                 grid.labelHeight),
                        item.name, grid.fontSize, ui::Color::rgb(153, 148, 144));
    }
}

std::shared_ptr<ui::Label> MWShareView::addCentredLabel(ui::View& parent, ui::Rect frame,
                                                        const std::string& text, double fontSize,
                                                        ui::Color color) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setText(text);
    label->setFont(ui::Font::boldSystem(fontSize));
    label->setTextColor(color);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    parent.addSubview(label);
    return label;
}

void MWShareView::appearAnimation() {
    const ui::Rect b = bounds();
    const double height = static_cast<double>(viewHeight_);
    auto mask = maskView_;
    auto panel = shareView_;
    ui::View::animate(kAnimationSeconds, [mask, panel, b, height] {
        mask->setAlpha(0.5);
        panel->setFrame(ui::Rect(0, b.height() - height, b.width(), height));
    });
}

void MWShareView::disAppearAnimation() {
    const ui::Rect b = bounds();
    const double height = static_cast<double>(viewHeight_);
    auto mask = maskView_;
    auto panel = shareView_;
    std::weak_ptr<MWShareView> weak = std::static_pointer_cast<MWShareView>(shared_from_this());
    ui::View::animate(
        kAnimationSeconds,
        [mask, panel, b, height] {
            if (mask) mask->setAlpha(0);
            if (panel) panel->setFrame(ui::Rect(0, b.height() + height, b.width(), height));
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->finishDisappear();
                self->reSetShareData();
            }
        });
}

void MWShareView::finishDisappear() {
    removeFromSuperview();
    shareDelegate_.reset();
}
