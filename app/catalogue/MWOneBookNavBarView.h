#pragma once
// MWOneBookNavBarView: the custom navigation bar laid over the album story list (and the account's home
// pages): a back button, a title, and a background that fades in once the list has scrolled past the album
// picture; optionally a message-centre button with a number badge.
//
//     auto bar = MWOneBookNavBarView::initWithFrame(ui::Rect(0, 0, 320, 64), "Album");
//     bar->setDelegate(screen);           // oneBookBackDidClicked, msgClicked; not retained
//     bar->showNavBarBackground(offset >= 130);
//
// The title lives inside the background view, so it shows only with the background. A fade under way is
// left alone: showNavBarBackground acts only from a settled state (alpha exactly 0 or 1). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "app/catalogue/MWBatchView.h"
#include "app/kit/common/MWBadgeImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The bar's background: a bundle picture stretched over the bounds with fixed caps, as a picture view showing
// the picture's stretchable form draws it (the labelled placeholder when the bundle has none). Takes no
// touches, as a picture view. The bundle is asked for the picture when it is first drawn (or asked for).
class MWNavBarBackgroundView : public ui::View {
public:
    // `imageName`: a constant name (a literal) that outlives the view.
    MWNavBarBackgroundView(const ui::Rect& frame, std::string_view imageName, double leftCap, double topCap);

    std::string_view imageName() const { return imageName_; }
    // The stretchable picture, null when the bundle has none.
    const ui::ImagePtr& image() const;

    const std::type_info* markedDrawingClass() const override { return &typeid(MWNavBarBackgroundView); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    void describe(std::ostream& out) const override;

private:
    std::string_view imageName_;
    double leftCap_;
    double topCap_;
    mutable ui::ImagePtr image_;
    mutable bool imageLooked_ = false;
};

// Both optional.
class MWOneBookNavBarDelegate {
public:
    virtual ~MWOneBookNavBarDelegate() = default;
    virtual void oneBookBackDidClicked() {}
    virtual void msgClicked() {}
};

class MWOneBookNavBarView : public ui::View {
public:
    static constexpr double kFadeSeconds = 0.2;

    static std::shared_ptr<MWOneBookNavBarView> initWithFrame(const ui::Rect& frame,
                                                              const std::string& title);
    explicit MWOneBookNavBarView(const ui::Rect& frame);

    // Adds the message-centre button at the right end.
    void addMsgView();
    // Fades the background (and the title) in or out over kFadeSeconds.
    void showNavBarBackground(bool show);
    // Shows `count` on a badge on the message button (after addMsgView).
    void addUpdateTagWithCount(int32_t count);
    void removeUpdateTag();

    std::shared_ptr<MWOneBookNavBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWOneBookNavBarDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& msgButton() const { return msgButton_; }
    void setMsgButton(std::shared_ptr<ui::Button> b) { msgButton_ = std::move(b); }
    bool useNoRoundBackBtn() const { return useNoRoundBackBtn_; }
    void setUseNoRoundBackBtn(bool v) { useNoRoundBackBtn_ = v; }

    const std::shared_ptr<MWPictureButton>& backButton() const { return backButton_; }
    const std::shared_ptr<MWNavBarBackgroundView>& oneBookBgView() const { return oneBookBgView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<MWBadgeImageView>& updateTagImageView() const { return updateTagImageView_; }

    // The buttons' actions.
    void back();
    void msgPress();

private:
    void build(const std::string& title);

    std::shared_ptr<MWPictureButton> backButton_;
    std::shared_ptr<MWNavBarBackgroundView> oneBookBgView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<MWBadgeImageView> updateTagImageView_;
    bool useNoRoundBackBtn_ = false;
    std::weak_ptr<MWOneBookNavBarDelegate> delegate_;
    std::shared_ptr<ui::Button> msgButton_;
};
