/*
 * Builds the view in two steps: the constructor makes and styles the label, and create() then
 * attaches it, so only create() gives a view that shows the text.
 */
#include "app/kit/common/MWWaitingView.h"

std::shared_ptr<MWWaitingView> MWWaitingView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWWaitingView>(frame);
    view->addSubview(view->label_);
    return view;
}

MWWaitingView::MWWaitingView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    label_ = ui::make<ui::Label>(bounds());
    label_->setText(kText);
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setBackgroundColor(ui::Color::clear());
}
