#pragma once
// MWShareView: the one bottom share panel. A screen that lets the user share something shows the panel,
// and its delegate is told the tapped target's tag; what a target then does is the caller's business.
//
//   auto panel = MWShareView::sharedInstance();
//   panel->modifyItems();               // optional: the seven targets without the QR code
//   panel->setShareDelegate(screen);    // screen: MWShareViewDelegate
//   panel->show();
//
// The panel forgets its delegate and goes back to all eight targets when it has slid away, so a caller
// sets the delegate (and calls modifyItems) before every show.
//
// Targets and their tags, the identity delegates switch on:
//   889 WeChat friend, 890 WeChat moments, 891 QQ friend, 892 Qzone, 893 Sina Weibo, 894 Tencent Weibo,
//   895 text message, 896 QR code.
//
// MWApplicationShareView is the card-style variant that recommends the application (created per showing,
// same delegate contract).
//
// Thread contract: main thread only (sharedInstance too). Ownership: the delegate is not retained; the
// window holds the panel while it is shown; the singleton lives until destroyInstance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

inline constexpr int kMWShareTagWeChatFriend = 889;
inline constexpr int kMWShareTagWeChatMoments = 890;
inline constexpr int kMWShareTagQQ = 891;
inline constexpr int kMWShareTagQzone = 892;
inline constexpr int kMWShareTagSinaWeibo = 893;
inline constexpr int kMWShareTagTencentWeibo = 894;
inline constexpr int kMWShareTagSms = 895;
inline constexpr int kMWShareTagQRCode = 896;

// One item of the panel: its title and its tag.
struct shareData {
    std::string name;
    int type = 0;
};

class MWShareViewDelegate {
public:
    virtual ~MWShareViewDelegate() = default;
    // The target with this tag was tapped (the panel then closes).
    virtual void shareItemClick(int tag) = 0;
    // The darkened area was tapped (the panel then closes). Optional.
    virtual void shareItemCancel() {}
};

class MWShareView : public ui::View {
public:
    static constexpr double kAnimationSeconds = 0.2;

    // The one panel, made on first use with the main screen's bounds.
    static std::shared_ptr<MWShareView> sharedInstance();
    // Lets the panel go (the next sharedInstance makes a new one).
    static void destroyInstance();

    explicit MWShareView(ui::Rect frame);

    // The title of a tag ("" for a tag outside 889..896) and the icon picture's name ("icon_<tag-888>.png").
    static std::string titleForTag(int tag);
    static std::string iconNameForTag(int tag);

    // The seven targets without the QR code (for the next show only).
    void modifyItems();
    // All eight targets.
    void reSetShareData();
    // Builds the content from the current items, puts the panel on the application window and slides it
    // in. Nothing is shown without a window.
    void show();
    // Slides the panel out; when that ends the panel leaves the window, forgets its delegate and restores
    // the eight targets.
    void dismiss();

    // A target's button: tells the delegate its tag, then dismisses.
    void shareClick(ui::Button& sender);
    // The darkened area: tells the delegate shareItemCancel, then dismisses.
    void shareCancel();

    std::shared_ptr<MWShareViewDelegate> shareDelegate() const { return shareDelegate_.lock(); }
    void setShareDelegate(std::weak_ptr<MWShareViewDelegate> d) { shareDelegate_ = std::move(d); }

    const std::vector<std::string>& names() const { return names_; }
    const std::vector<shareData>& shares() const { return shares_; }
    int64_t viewHeight() const { return viewHeight_; }
    const ui::ViewPtr& maskView() const { return maskView_; }
    const ui::ViewPtr& shareView() const { return shareView_; }
    // The target buttons of the last show, in item order.
    const std::vector<std::shared_ptr<ui::Button>>& itemButtons() const { return itemButtons_; }

protected:
    // Content building and the two slides; the card variant replaces them.
    void initContentUi();
    virtual void initCotentViews();
    virtual void initItems();
    virtual void appearAnimation();
    virtual void disAppearAnimation();
    // Removes the panel from the window and forgets the delegate (end of the disappear animation).
    void finishDisappear();

    // Where the target buttons go in the share view: four to a row, each with its title under it.
    struct ItemGrid {
        double left = 0; // the first button's origin
        double top = 0;
        double columnStep = 0; // from one button's origin to the next
        double rowStep = 0;
        double buttonSize = 0; // square
        double labelInset = 0; // how far a title starts left of its button
        double labelGap = 0;   // between a button and its title
        double labelWidth = 0;
        double labelHeight = 0;
        double fontSize = 0; // bold
    };
    // Adds a button (into itemButtons_) and its title for each item.
    void addItemButtons(const ItemGrid& grid);
    // A centred bold label on a clear background, added to `parent`.
    static std::shared_ptr<ui::Label> addCentredLabel(ui::View& parent, ui::Rect frame,
                                                      const std::string& text, double fontSize,
                                                      ui::Color color);

    std::vector<std::string> names_;
    std::vector<shareData> shares_;
    int64_t viewHeight_ = 0;
    ui::ViewPtr maskView_;
    ui::ViewPtr shareView_;
    std::vector<std::shared_ptr<ui::Button>> itemButtons_;
    std::weak_ptr<MWShareViewDelegate> shareDelegate_;
};

// The card that recommends the application: a centred card with a close button over a dimmed screen,
// fading in and out (0.5 s). Created for one showing with the screen's bounds; not a singleton. Closing it
// does not restore items.
class MWApplicationShareView : public MWShareView {
public:
    static constexpr double kFadeSeconds = 0.5;
    explicit MWApplicationShareView(ui::Rect frame);

    const ui::ViewPtr& cardView() const { return shareView_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

protected:
    void initCotentViews() override;
    void initItems() override;
    void appearAnimation() override;
    void disAppearAnimation() override;

private:
    std::shared_ptr<ui::Button> closeButton_;
};
