#pragma once
// MWBSearchBar: the search screen's bar: a text field on a rounded background with the magnifier icon, and
// a cancel button ("取消") that slides in while the bar is active.
//
//   auto bar = MWBSearchBar::create(ui::Rect(0, 0, 320, 58));
//   bar->setDelegate(screen);          // not retained
//   bar->setPlaceholder("输入想听的故事吧");
//
// Layout: the field background is 40 high, centred vertically, 5 from the left, 310 wide inactive and 240
// active; the cancel button (64 wide) sits 5 to its right, outside the bar while inactive. Beginning to edit
// shows the cancel button (animated, 0.15 s; the button is enabled when the animation ends) and tells the
// delegate; the return key tells the delegate only while the field holds text (an empty keyword is never
// sent); the cancel button hides itself (animated) and tells the delegate.
//
// Threads: main thread only.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class MWBSearchBar;

// Every method is optional.
class MWBSearchBarDelegate {
public:
    virtual ~MWBSearchBarDelegate() = default;
    virtual void searchBarDidBeginEditing(MWBSearchBar&) {}
    virtual void searchBarSearchButtonClicked(MWBSearchBar&) {}
    virtual void searchBarCancelButtonClicked(MWBSearchBar&) {}
};

class MWBSearchBar : public ui::View, public ui::TextFieldDelegate {
public:
    static constexpr double kAnimationSeconds = 0.15;
    static std::shared_ptr<MWBSearchBar> create(const ui::Rect& frame);
    explicit MWBSearchBar(const ui::Rect& frame);

    std::string text() const { return textField_->text(); }
    void setText(const std::string& text) { textField_->setText(text); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& p);
    void setDelegate(std::weak_ptr<MWBSearchBarDelegate> d) { delegate_ = std::move(d); }

    void showCancelBtn(bool show, bool animated);
    void resignResponserAndEnableCancelBtn();
    bool isActive() const { return active_; }

    const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::View>& fieldBackground() const { return fieldBackground_; }

    void textFieldDidBeginEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;

private:
    void build();
    void layoutForActive(bool active);
    void cancelTapped();

    std::weak_ptr<MWBSearchBarDelegate> delegate_;
    std::string placeholder_;
    bool active_ = false;
    std::shared_ptr<ui::View> fieldBackground_;
    std::shared_ptr<ui::ImageView> icon_;
    std::shared_ptr<ui::TextField> textField_;
    std::shared_ptr<ui::Button> cancelButton_;
};
