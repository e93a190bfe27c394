#pragma once
// The rank screen's title with a drop-down arrow (MWNavArrowView over an MWMenuButton) and its four-period
// menu.
//
// A tap on the title (text or arrow) opens the menu when it is closed and closes it when it is open. Open:
// a layer over the whole handle view with a black view at 0.5 alpha (a tap there closes the menu without a
// choice) and a 320 by 70 panel (tag 9036) of four buttons "日排行", "周排行", "月排行", "总排行" (tags 0 to
// 3) sliding down from y -70 in 0.2 s; the current period's button is titled orange. A button tells the
// delegate didSelectRankID with its period (tag 0 → 2 day, 1 → 1 week, 2 → 3 month, 3 → 4 all), then the
// menu slides back up and its layer goes.
//
// Threads: main thread only. Delegate and handle view are not retained.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class OneRankClickDelegate {
public:
    virtual ~OneRankClickDelegate() = default;
    virtual void didSelectRankID(int32_t rankID) = 0;
};

class MWMenuButton : public ui::View {
public:
    explicit MWMenuButton(const ui::Rect& frame);
    void setTitle(const std::string& title);
    // The action runs on a tap of the arrow or of the title text (replacing an earlier one).
    void addTarget(std::function<void()> action);
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& arrow() const { return arrow_; }
    // The transparent control over the title text that takes its taps.
    const std::shared_ptr<ui::Button>& titleButton() const { return titleTap_; }

private:
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> arrow_;
    std::shared_ptr<ui::Button> titleTap_;
};

class MWNavArrowView : public ui::View {
public:
    static constexpr int kPanelTag = 9036;
    static constexpr double kSlideSeconds = 0.2;
    static const char* const kButtonTitles[4];

    static std::shared_ptr<MWNavArrowView> create(const ui::Rect& frame, const std::string& title);
    explicit MWNavArrowView(const ui::Rect& frame);

    void setName(const std::string& name);
    void setCurrentIndex(int index);
    void handleView(const std::shared_ptr<ui::View>& view) { handleView_ = view; }
    void setDelegate(std::weak_ptr<OneRankClickDelegate> d) { delegate_ = std::move(d); }

    void onHandleMenuTap();
    void chooseOne(const ui::Button& button);
    void dismiss();
    bool isMenuOpen() const { return layer_ != nullptr; }
    const std::shared_ptr<ui::View>& menuLayer() const { return layer_; }
    const std::vector<std::shared_ptr<ui::Button>>& menuButtons() const { return buttons_; }
    const std::shared_ptr<MWMenuButton>& menuButton() const { return menuButton_; }
    // The period position (0 week, 1 day, 2 month, 3 all) → the menu's button tag.
    static int buttonForIndex(int index);

private:
    void open();
    void close();
    void recolour();

    std::shared_ptr<MWMenuButton> menuButton_;
    std::weak_ptr<ui::View> handleView_;
    std::weak_ptr<OneRankClickDelegate> delegate_;
    std::shared_ptr<ui::View> layer_;
    std::shared_ptr<ui::View> panel_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    int currentIndex_ = 0;
};
