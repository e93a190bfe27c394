/*
 * Builds one title label and restyles it in place. drawView() replaces its text, colour and font,
 * while drawEducationView() keeps the text and font and changes only the position and colour.
 */
#include "app/courses/MWSectionHeaderView.h"

MWSectionHeaderView::MWSectionHeaderView(const ui::Rect& frame) : ui::View(frame) {
    setBackgroundColor(ui::Color::clear());
    title_ = std::make_shared<ui::Label>(ui::Rect(17, 0, 200, 18));
    title_->setBackgroundColor(ui::Color::clear());
    title_->setTextAlignment(ui::TextAlignment::Left);
    title_->setFont(ui::Font::boldSystem(14));
    title_->setTextColor(ui::Color::rgb(104, 194, 12));
    title_->setText("往期内容");
    addSubview(title_);
}

void MWSectionHeaderView::drawView() {
    title_->setText("岚老师推荐蓝豆豆");
    title_->setTextColor(ui::Color::rgb(159, 158, 158));
    title_->setFont(ui::Font::boldSystem(14));
}

void MWSectionHeaderView::drawEducationView() {
    ui::Rect f = title_->frame();
    title_->setFrame(ui::Rect(f.x(), 5, f.width(), f.height()));
    title_->setTextColor(ui::Color::rgb(159, 158, 158));
}

std::shared_ptr<ui::View> MWSectionHeaderView::storyListHeader(double height) {
    // The holder stays 30 high whatever `height` is; that value sizes only the header inside it.
    // The label is 18 high from y 0, so it fits the holder either way.
    auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 30));
    holder->setBackgroundColor(ui::Color::clear());
    auto header = std::make_shared<MWSectionHeaderView>(ui::Rect(0, 0, 320, height));
    header->drawView();
    holder->addSubview(header);
    return holder;
}
