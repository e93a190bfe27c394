#pragma once
// MWOperationView: the block at the foot of the album list's transparent header: the album title (and,
// for a collection, its introduction) over a title strip, the play-all button, the batch row and a
// separator. 320 × 154.
//
//     auto op = MWOperationView::create();
//     op->setIsVideo(album.isVideo);            // the batch row's style
//     op->addPlayBtnTarget(screen, &Screen::doPlayCurrentList);
//     op->setTitle(title);
//     op->setDetail(intro);                     // moves the title up above the text
//
// Main thread only.
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/catalogue/MWBatchView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWOperationView : public ui::View {
public:
    static std::shared_ptr<MWOperationView> create();
    MWOperationView();

    void setTitle(const std::string& title);
    // Nothing for an empty text. Otherwise the detail label (made once) shows the text with its foot five
    // points above the strip's foot, and the title moves up by the text's height less 3 points.
    void setDetail(const std::string& detail);
    bool isVideo() const { return isVideo_; }
    // Stores the flag and sets the batch row's style (video: one wide download button).
    void setIsVideo(bool isVideo);
    template <typename T, typename M> void addPlayBtnTarget(const std::shared_ptr<T>& target, M action) {
        playBtn_->addTarget(target, action, ui::ControlEventTouchUpInside);
    }

    const std::shared_ptr<MWBatchView>& batchView() const { return batchView_; }
    void setBatchView(std::shared_ptr<MWBatchView> v) { batchView_ = std::move(v); }
    const std::shared_ptr<MWPictureButton>& playBtn() const { return playBtn_; }
    // The album title, drawn by the view itself as a one-line label would show it (white bold 17 points
    // with a black shadow one point lower, left aligned) at titleFrame().
    const std::string& title() const { return title_; }
    ui::Rect titleFrame() const { return titleFrame_; }
    // Null until the first non-empty setDetail.
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
    // The title strip's picture; the view draws it under its subviews, and the separator at its foot
    // (two views less in a header that every album screen builds). The bundle is asked for it when it is
    // first drawn (or asked for here).
    const ui::ImagePtr& stripImage() const;

    // Its drawing (the strip, the separator and the title) changes only through setTitle and setDetail,
    // which mark it.
    const std::type_info* markedDrawingClass() const override { return &typeid(MWOperationView); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    std::vector<ui::ViewText> ownTexts() const override;
    void describe(std::ostream& out) const override;

private:
    void initDetailLabel();

    mutable ui::ImagePtr strip_;
    mutable bool stripLooked_ = false;

    std::shared_ptr<MWPictureButton> playBtn_;
    std::string title_;
    ui::Rect titleFrame_;
    std::shared_ptr<ui::Label> detailLabel_;
    bool isVideo_ = false;
    std::shared_ptr<MWBatchView> batchView_;
};
