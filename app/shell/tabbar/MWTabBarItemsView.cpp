#include "app/shell/tabbar/MWTabBarItemsView.h"

#include "app/foundation/MWUserDefaults.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWTabPlayingButton.h"
#include "platform/ui/Font.h"

MWTabBarButton::MWTabBarButton(const ui::Rect& frame, std::string normal, std::string selected,
                               std::string highlight)
    : ui::Button(frame), normalImageName_(std::move(normal)), selectedImageName_(std::move(selected)),
      highlightedImageName_(std::move(highlight)) {
    if (!normalImageName_.empty()) {
        setImageNamed(normalImageName_);
    }
    if (!highlightedImageName_.empty()) {
        setImageNamed(highlightedImageName_, ui::ControlStateHighlighted);
    }
}

void MWTabBarButton::setPressed(bool pressed) {
    pressed_ = pressed;
    const std::string& name = pressed ? selectedImageName_ : normalImageName_;
    if (!name.empty()) {
        setImageNamed(name);
    }
}

MWTabBarItem::MWTabBarItem(ui::Point origin, const std::string& normal, const std::string& pressed,
                           const std::string& name)
    : ui::View(ui::Rect(origin.x, origin.y, 60, 49)) {
    setBackgroundColor(ui::Color::clear());
    button_ = std::make_shared<MWTabBarButton>(ui::Rect(0, 0, 60, 49), normal, pressed, pressed);
    // The 34 x 33 icon tile 1 point from the top (centred, then moved up by half the insets' difference),
    // so that the name fits whole below it.
    button_->setImageEdgeInsets(ui::EdgeInsets{1, 13, 15, 13});
    nameLabel_ = ui::make<ui::Label>(ui::Rect(0, kNameTop, 60, 49 - kNameTop));
    nameLabel_->setText(name);
    nameLabel_->setFont(ui::Font::system(kNameFontSize));
    nameLabel_->setTextColor(ui::Color::rgb(93, 93, 93));
    nameLabel_->setTextAlignment(ui::TextAlignment::Center);
    nameLabel_->setBackgroundColor(ui::Color::clear());
    nameLabel_->setUserInteractionEnabled(false);
    addSubview(nameLabel_);
    addSubview(button_);
}

MWTabBarItemsView::MWTabBarItemsView() : ui::View(ui::Rect(0, 0, 320, 49)) {
    setBackgroundColor(ui::Color::clear());
    initUI();
}

std::shared_ptr<MWTabBarItemsView> MWTabBarItemsView::create() {
    auto v = std::make_shared<MWTabBarItemsView>();
    std::weak_ptr<MWTabBarItemsView> weak = v;
    v->playerObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWPlayerStateChangedNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) {
                self->onPlayerStateChanged(n);
            }
        });
    return v;
}

std::shared_ptr<ui::View> MWTabBarItemsView::makeFlag(ui::Point origin) {
    auto dot = ui::make<ui::View>(ui::Rect(origin.x, origin.y, 6, 6));
    dot->setBackgroundColor(ui::Color::rgb(255, 133, 51));
    dot->layer().setCornerRadius(3);
    dot->setClipsToBounds(true);
    dot->setUserInteractionEnabled(false);
    return dot;
}

void MWTabBarItemsView::initUI() {
    const char* names[] = {"home", "category", "babyshow", "mine"};
    // The tab's name, shown under its icon: also what a reader of the screen (and `tap`) finds it by.
    const char* spoken[] = {"首页", "分类", "宝贝秀", "我的"};
    const double xs[] = {4, 64, 195, 256};
    for (int i = 0; i < 4; ++i) {
        std::string name = names[i];
        auto item = std::make_shared<MWTabBarItem>(ui::Point{xs[i], 0}, "t_" + name,
                                                   "t_" + name + "_selected", spoken[i]);
        item->button()->setTag(i);
        item->button()->setAccessibilityLabel(spoken[i]);
        item->button()->setExclusiveTouch(true);
        tabItems_.push_back(item);
    }
    playingButton_ = MWTabPlayingButton::create(ui::Rect(136, 0, 48, 48));
    playingButton_->setExclusiveTouch(true);
    babyshowFlagView_ = makeFlag(ui::Point{232, 6});
    babyshowFlagView_->setHidden(!showBabyshowFlag_);
    mineFlagView_ = makeFlag(ui::Point{299, 6});
    mineFlagView_->setHidden(!showMineFlag_);
    for (auto& item : tabItems_) {
        addSubview(item);
    }
    addSubview(playingButton_);
    addSubview(babyshowFlagView_);
    addSubview(mineFlagView_);
    setShowMineFlag(MWUserDefaults::shouldShowNeedUpdateFlagInTabBar());
}

void MWTabBarItemsView::onPlayerStateChanged(const core::Notification& n) {
    auto player = n.userObjectAs<std::shared_ptr<MWStoryPlayerAction>>();
    if (!player || !*player) {
        return;
    }
    state_ = (*player)->state();
    // The playing button owns the bars' rule (they move while loading too, and stay with the live radio
    // while it plays); this face only asks it to apply the rule again.
    playingButton_->update();
}

void MWTabBarItemsView::update() {
    playingButton_->update();
}

void MWTabBarItemsView::setSelectedIndex(size_t index) {
    if (index >= tabItems_.size()) {
        return;
    }
    for (auto& item : tabItems_) {
        item->button()->setPressed(false);
    }
    tabItems_[index]->button()->setPressed(true);
    selectedIndex_ = index;
}

std::shared_ptr<MWTabBarButton> MWTabBarItemsView::buttonAtIndex(size_t index) const {
    return index < tabItems_.size() ? tabItems_[index]->button() : nullptr;
}

void MWTabBarItemsView::setShowBabyshowFlag(bool v) {
    showBabyshowFlag_ = v;
    babyshowFlagView_->setHidden(!v);
}

void MWTabBarItemsView::setShowMineFlag(bool v) {
    showMineFlag_ = v;
    mineFlagView_->setHidden(!v);
}
