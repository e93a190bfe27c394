#pragma once
// The tab-button face of the root tab bar (320 x 49, clear): four tab buttons (home, category, baby show,
// mine), the now-playing button in the middle, and the news dots of the baby-show and mine tabs.
//
// Ownership: made with create(); the tab bar controller owns it and wires the buttons. The player
// observer holds the view weakly. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWTabPlayingButton;

// One tab button: the normal picture, or the selected one while pressed.
class MWTabBarButton : public ui::Button {
public:
    MWTabBarButton(const ui::Rect& frame, std::string normal, std::string selected, std::string highlight);
    bool pressed() const { return pressed_; }
    void setPressed(bool pressed);
    const std::string& normalImageName() const { return normalImageName_; }
    const std::string& selectedImageName() const { return selectedImageName_; }
    const std::string& highlightedImageName() const { return highlightedImageName_; }

private:
    bool pressed_ = false;
    std::string normalImageName_;
    std::string selectedImageName_;
    std::string highlightedImageName_;
};

// One tab, 60 x 49: the button's icon tile at the top and the tab's name under it, in words of
// kNameFontSize points (the button spans both, so a tap on the name is the tab's).
class MWTabBarItem : public ui::View {
public:
    static constexpr double kNameFontSize = 11;
    static constexpr double kNameTop = 34;

    MWTabBarItem(ui::Point origin, const std::string& normal, const std::string& pressed,
                 const std::string& name);
    const std::shared_ptr<MWTabBarButton>& button() const { return button_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }

private:
    std::shared_ptr<MWTabBarButton> button_;
    std::shared_ptr<ui::Label> nameLabel_;
};

class MWTabBarItemsView : public ui::View {
public:
    static std::shared_ptr<MWTabBarItemsView> create();
    MWTabBarItemsView();

    // Tells the playing button to update.
    void update();
    // Nothing for an index at or past the number of items; else exactly that button is pressed.
    void setSelectedIndex(size_t index);
    size_t selectedIndex() const { return selectedIndex_; }
    std::shared_ptr<MWTabBarButton> buttonAtIndex(size_t index) const;

    bool showBabyshowFlag() const { return showBabyshowFlag_; }
    void setShowBabyshowFlag(bool v);
    bool showMineFlag() const { return showMineFlag_; }
    void setShowMineFlag(bool v);

    int state() const { return state_; }
    const std::vector<std::shared_ptr<MWTabBarItem>>& tabItems() const { return tabItems_; }
    const std::shared_ptr<MWTabPlayingButton>& playingButton() const { return playingButton_; }
    const std::shared_ptr<ui::View>& babyshowFlagView() const { return babyshowFlagView_; }
    const std::shared_ptr<ui::View>& mineFlagView() const { return mineFlagView_; }

private:
    void initUI();
    void onPlayerStateChanged(const core::Notification& n);
    static std::shared_ptr<ui::View> makeFlag(ui::Point origin);

    int state_ = 0;
    bool showBabyshowFlag_ = false;
    bool showMineFlag_ = false;
    std::vector<std::shared_ptr<MWTabBarItem>> tabItems_;
    std::shared_ptr<MWTabPlayingButton> playingButton_;
    size_t selectedIndex_ = 0;
    std::shared_ptr<ui::View> babyshowFlagView_;
    std::shared_ptr<ui::View> mineFlagView_;
    core::ObserverToken playerObserver_;
};
