#pragma once
// MWNewRecordNavView: the title bar of the recording screen and the record play pages: a bar picture, a
// white bar that can fade in over it, a back button and a centred white title. Its back button sends
// navViewBackPress to the delegate.
//
//     auto bar = MWNewRecordNavView::create(ui::Rect(0, 0, 320, 64));
//     bar->setDelegate(page);
//     bar->setText("录音");
//
// The button and the title sit 20 points below the top (under the status bar). Thread contract: main
// thread only. The delegate is not retained.
#include <memory>
#include <string>

#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWNewRecordNavView : public ui::View {
public:
    static constexpr double kStatusBarHeight = 20;
    static constexpr double kFadeSeconds = 0.2;
    // The titled back button: the picture's left cap (its arrow) keeps its width, the title follows it.
    static constexpr double kCustomBackLeftCap = 20;
    static constexpr double kCustomBackWidth = 60;
    static constexpr double kCustomBackHeight = 30;
    // The arrow-only back button's accessible text.
    static constexpr const char* kBackLabel = "返回";

    static std::shared_ptr<MWNewRecordNavView> create(const ui::Rect& frame);
    explicit MWNewRecordNavView(const ui::Rect& frame) : ui::View(frame) {}

    void setText(const std::string& text);
    std::string text() const;
    void setTitleFont(const ui::Font& font);
    // The course page's look: dark grey, bold 19 points, no shadow.
    void setTitleColor();
    // Fades the white bar in (YES) or out (NO) unless it is already so.
    void showWhiteBg(bool show);
    bool isWhiteBgShown() const { return whiteShown_; }
    // Hides both bar pictures / shows them again.
    void hideNavShawdowView();
    void hideNoNavShawdowView();
    void removeBackButton();
    // A titled back button in place of the arrow (the picture stretched with caps 20 and 2, bold 12 points),
    // its title right of the arrow the left cap keeps.
    void setCustomBackButtonWithImage(const std::string& imageName, const std::string& title);
    void backPress();

    std::shared_ptr<MWNewRecordNavViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWNewRecordNavViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::ImageView>& barImageView() const { return barImageView_; }
    const std::shared_ptr<ui::ImageView>& whiteBarView() const { return whiteBarView_; }

private:
    void build();
    void installBackButton(const std::shared_ptr<ui::Button>& button);

    std::shared_ptr<ui::ImageView> barImageView_;
    std::shared_ptr<ui::ImageView> whiteBarView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    bool whiteShown_ = false;
    std::weak_ptr<MWNewRecordNavViewDelegate> delegate_;
};
