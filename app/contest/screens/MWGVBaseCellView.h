#pragma once
// Entry tiles: the square views that show one contest entry (an MWGVMetaData) in the towers, the baby-show
// tab and the contest rank lists: the network picture and, by kind of tile, a bottom strip with title,
// author and age, a rank badge, a praise counter or the entry's introduction.
//
//   auto tile = MWGVBaseCellView::create<BGVHotCommonCellView>(ui::Rect(2, 2, 104, 104));
//   tile->setDefaultImageName("gv_tower_common_cell_default");
//   tile->setNoneImageName("gv_tower_common_cell_none0");
//   tile->setData(entry);   // the same object again does nothing
//
// An entry whose recordID is 0 is an empty position: the tile shows its none picture and no strip. A tile
// never handles touches; the cell holding it adds a tap recogniser. Cells reuse tiles and only swap
// entries: refresh() rebuilds no views. Pictures missing from the bundle leave the name on the picture view
// (shownPictureName) so that the renderer draws a labelled placeholder. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/protocol/MWActivityImageView.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The dark strip picture at the foot of a tile, laid over the tile's picture. Where the pixels under it are
// the picture's own (the picture opaque, at its own size on whole pixels, drawn just before with nothing
// drawn over it since), it copies the picture's part with the strip already laid over it instead of laying
// the strip over the frame: the same pixels, written once. Those composed parts are kept for pictures that
// more than one strip lies over (tiles sharing a stand-in picture); otherwise it draws as an ImageView.
class MWGVStripShadowView : public ui::ImageView {
public:
    using ui::ImageView::ImageView;
    const std::type_info* markedDrawingClass() const override { return &typeid(MWGVStripShadowView); }
    // The picture view this strip lies over (a sibling of the strip's superview).
    void setPictureView(std::weak_ptr<ui::ImageView> picture) { picture_ = std::move(picture); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    // Called by the tile (`cr` in its bounds space) before its picture is drawn: where the strip will be
    // copied composed, the picture's copy leaves the pixels under it out.
    void leaveOutUnder(cairo_t* cr, const ui::View& tile) const;

    // Off: always laid over the frame (to compare pictures). On by default.
    static void setComposesOverPicture(bool composes);
    // Composed parts made and copied on this thread since the start, and copies over pixels the picture
    // left out.
    struct Counts {
        long made = 0;
        long copied = 0;
        long overLeftOut = 0;
    };
    static Counts counts();

private:
    struct Plan {
        ui::ImagePtr composed;
        ui::ImagePtr under;
        ui::Rect stripRect;                       // in this view's bounds space
        long x = 0, y = 0, width = 0, height = 0; // the strip's device pixels
    };
    // Whether the strip can be copied composed, `origin` being where this view's bounds origin lies in the
    // user space of `cr`. `makes`: may make the composed strip (else only finds one made before).
    bool planComposed(cairo_t* cr, ui::Point origin, bool makes, Plan& plan) const;

    std::weak_ptr<ui::ImageView> picture_;
    mutable ui::ImagePtr leftOutFor_;
};

class MWGVBaseCellView : public ui::View {
public:
    // A tile draws nothing itself: it shows its entry through its views' setters, which mark. Each class
    // answers for itself (see ui::View::markedDrawingClass and emptyDrawingClass).
    const std::type_info* markedDrawingClass() const override { return &typeid(MWGVBaseCellView); }
    const std::type_info* emptyDrawingClass() const override { return &typeid(MWGVBaseCellView); }
    explicit MWGVBaseCellView(ui::Rect frame);
    ~MWGVBaseCellView() override = default;

    // Makes a tile and builds its strip (initCoverView cannot run virtually inside a constructor).
    template <typename T> static std::shared_ptr<T> create(ui::Rect frame) {
        auto tile = std::make_shared<T>(frame);
        tile->initCoverView();
        return tile;
    }

    const std::shared_ptr<MWParticipatedData>& data() const { return data_; }
    // A different entry (by object) is kept and shown; the same one again does nothing.
    virtual void setData(std::shared_ptr<MWParticipatedData> data);
    // Fills the tile from its entry.
    virtual void refresh();
    virtual void reLayoutGoodCount();
    virtual void reLayoutAgeLabel();
    // Builds the strip and its labels; the base has none.
    virtual void initCoverView() {}
    // The picture address the hottest-tower tiles and the all-list tile load; nothing in the base.
    virtual std::optional<std::string> imageURL() const { return std::nullopt; }

    const std::shared_ptr<MWActivityNetImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::View>& coverView() const { return coverView_; }
    const std::shared_ptr<ui::ImageView>& rankIcon() const { return rankIcon_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& goodCountLabel() const { return goodCountLabel_; }
    const std::shared_ptr<ui::ImageView>& goodIcon() const { return goodIcon_; }
    const std::shared_ptr<ui::Label>& goodTextLabel() const { return goodTextLabel_; }
    const std::shared_ptr<ui::Label>& authorLabel() const { return authorLabel_; }
    const std::shared_ptr<ui::Label>& ageLabel() const { return ageLabel_; }
    const std::shared_ptr<ui::Label>& descriptionLabel() const { return descriptionLabel_; }

    const std::string& defaultImageName() const { return defaultImageName_; }
    void setDefaultImageName(const std::string& name) { defaultImageName_ = name; }
    const std::string& noneImageName() const { return noneImageName_; }
    void setNoneImageName(const std::string& name) { noneImageName_ = name; }
    // The bundle picture last given to the picture view as its stand-in (default or none picture).
    const std::string& shownPictureName() const { return shownPictureName_; }

    // "99999+" from 100000 on, "0" for a negative count, else the count.
    static std::string praiseCountText(int32_t count);
    // babyAge in seconds, whole 365-day years: "" for 0, "12岁+" past 12 years, else "%d岁".
    static std::string ageText(int32_t babyAge);

    static constexpr double kCoverHeight = 40;
    // The word beside a praise count on the tiles that show one with its picture "gv_zan".
    static constexpr const char* kPraiseWord = "赞";

protected:
    // Points the picture view at an address (or none) with a bundle picture standing in meanwhile.
    void showPicture(const std::string& standInName, const std::optional<std::string>& url);
    // Sizes a label to its text within a box and puts its right edge `right` points from the tile's right.
    void sizeLabelRightAligned(ui::Label& label, double maxWidth, double maxHeight, double right);

    std::shared_ptr<MWParticipatedData> data_;
    std::shared_ptr<MWActivityNetImageView> imageView_;
    std::shared_ptr<ui::View> coverView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> goodIcon_;
    std::shared_ptr<ui::Label> goodTextLabel_;
    std::shared_ptr<ui::Label> goodCountLabel_;
    std::shared_ptr<ui::Label> authorLabel_;
    std::shared_ptr<ui::ImageView> rankIcon_;
    std::shared_ptr<ui::Label> ageLabel_;
    std::shared_ptr<ui::Label> descriptionLabel_;
    std::string defaultImageName_;
    std::string noneImageName_;
    std::string shownPictureName_;
};

// Every tile of the recommended tower: the picture (iconPicUrl) and the entry's summary on the strip.
class MWGVRecoRankBigCellView : public MWGVBaseCellView {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(MWGVRecoRankBigCellView); }
    const std::type_info* emptyDrawingClass() const override { return &typeid(MWGVRecoRankBigCellView); }
    using MWGVBaseCellView::MWGVBaseCellView;
    void initCoverView() override;
    // Replaces the base refresh.
    void refresh() override;
};

// Rank 1 of the hottest tower (basepicurl): rank badge, title, author and age on the strip, and a praise bar
// that a refresh always leaves hidden. The bar's counter is sized and placed when the bar is shown (see
// BGVHotCommonCellView::setShowGoodView), not on every refresh that keeps it hidden.
class BGVHotBigCellView : public MWGVBaseCellView {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVHotBigCellView); }
    using MWGVBaseCellView::MWGVBaseCellView;
    void initCoverView() override;
    void refresh() override;
    // Lays the praise bar out now when it is shown, else when it next is.
    void reLayoutGoodCount() override;
    // Draws nothing; tells the strip's copy to come (see MWGVStripShadowView::leaveOutUnder).
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    std::optional<std::string> imageURL() const override;
    void reLayoutAuthorAndAgeLabel();

    const std::shared_ptr<ui::View>& goodView() const { return goodView_; }

protected:
    // Label widths of the strip; the smaller tiles narrow them.
    virtual double titleWidth() const { return bounds().width() - 40; }

    // Shows or hides the praise bar, laying it out first when a refresh left that for later.
    void setGoodViewHidden(bool hidden);

    std::shared_ptr<ui::ImageView> topShadow_;
    std::shared_ptr<ui::ImageView> bottomShadow_;
    std::shared_ptr<ui::View> goodView_;
    bool goodCountLaidOut_ = true;
};

// Ranks 2 and 3 of the hottest tower (iconPicUrl).
class BGVHotSmallCellView : public BGVHotBigCellView {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVHotSmallCellView); }
    using BGVHotBigCellView::BGVHotBigCellView;
    std::optional<std::string> imageURL() const override;

protected:
    double titleWidth() const override { return bounds().width() - 34; }
};

// The other rows of the hottest tower and all rows of the newest list: no rank badge.
class BGVHotCommonCellView : public BGVHotSmallCellView {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVHotCommonCellView); }
    using BGVHotSmallCellView::BGVHotSmallCellView;
    void initCoverView() override;
    bool showGoodView() const { return showGoodView_; }
    // Shows or hides the praise bar until the next refresh.
    void setShowGoodView(bool show);

protected:
    double titleWidth() const override { return bounds().width() - 6; }

private:
    bool showGoodView_ = false;
};
