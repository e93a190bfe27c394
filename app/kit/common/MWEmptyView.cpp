/*
 * Shows a picture above a wrapped text as one block and keeps that block at the view's vertical
 * centre. The constructor builds the block, and both setFrame and a change of bounds size lead to
 * placeBlock, which positions it. Taps reach the weakly held delegate through touch, provided the
 * view was made with canTap.
 */
#include "app/kit/common/MWEmptyView.h"

#include "app/kit/common/MWCommonViewStyle.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

MWEmptyView::MWEmptyView(const std::string& content) {
    double screenHeight = ui::Screen::main().bounds().height();
    // On a 480-point screen the block starts at y 159; this place lasts until placeBlock first
    // runs.
    emptyBackgroundView_ = ui::make<ui::View>(ui::Rect(35, screenHeight / 2 - 81, 250, 202));
    emptyBackgroundView_->setBackgroundColor(ui::Color::clear());

    double backWidth = emptyBackgroundView_->bounds().width();
    emptyImageView_ = ui::make<ui::ImageView>(ui::Rect(backWidth / 2 - 75, 0, 149, 97));
    emptyImageView_->setImageNamed(mw_common::kDefaultNormalImage);
    emptyImageView_->setTag(kImageTag);

    emptyTextlabel_ = ui::make<ui::Label>(ui::Rect(0, emptyImageView_->frame().maxY(), 250, 100));
    emptyTextlabel_->setBackgroundColor(ui::Color::clear());
    emptyTextlabel_->setTextAlignment(ui::TextAlignment::Center);
    emptyTextlabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    // Zero means no limit on the number of lines.
    emptyTextlabel_->setNumberOfLines(0);
    emptyTextlabel_->setTextColor(mw_common::emptyTextColor());
    emptyTextlabel_->setFont(mw_common::stateTextFont());
    emptyTextlabel_->setText(content);
    emptyTextlabel_->setTag(kTextTag);

    emptyBackgroundView_->addSubview(emptyTextlabel_);
    emptyBackgroundView_->insertSubview(emptyImageView_, 0); // the picture lies lowest
    addSubview(emptyBackgroundView_);
}

std::shared_ptr<MWEmptyView> MWEmptyView::initWithContent(const std::string& content, bool canTap) {
    auto view = std::make_shared<MWEmptyView>(content);
    if (canTap) {
        // The recognizer is attached here rather than in the constructor because its target is the
        // shared_ptr to the finished view.
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        tap->addTarget(view, &MWEmptyView::touch);
        view->addGestureRecognizer(tap);
    }
    return view;
}

void MWEmptyView::touch() {
    if (auto d = emptyViewTouchDelegate()) {
        d->touchEmptyView();
    }
}

void MWEmptyView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    placeBlock();
}

void MWEmptyView::boundsSizeDidChange(ui::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    placeBlock();
}

void MWEmptyView::placeBlock() {
    if (!emptyBackgroundView_) {
        return;
    }
    ui::Point c = emptyBackgroundView_->center();
    // Computed from the bounds rather than shifted, so repeated calls give the same place: height
    // 416 and offset 0 give centre y 208. A new posOffSetY_ takes effect at the next call.
    c.y = bounds().height() / 2 + posOffSetY_;
    emptyBackgroundView_->setCenter(c);
}

void MWEmptyView::update() {
    if (!imageName_.empty() && ui::Image::existsNamed(imageName_)) {
        emptyImageView_->setImageNamed(imageName_);
    } else {
        emptyImageView_->setImageNamed(kFallbackImage);
    }
    // With no colour chosen, update() replaces the constructor's text colour with this one.
    emptyTextlabel_->setTextColor(changeTextColor_.value_or(ui::Color::rgb(6, 59, 104)));
}
