/*
 * Builds a dimming view the size of the key window with a panel at its foot, and puts it on or
 * takes it off that window. create() does the whole layout once; show() only adds the finished
 * view to whichever window is key at that time. The buttons call back to the owner and leave the
 * sheet up, so the owner must call dismiss() itself.
 */
#include "app/account/MWProfileSheet.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

MWProfileSheet::MWProfileSheet(ui::Rect frame) : ui::View(frame) {}

std::shared_ptr<MWProfileSheet> MWProfileSheet::create(const std::shared_ptr<ui::View>& content,
                                                       bool withToolbar) {
    auto window = ui::Application::shared().keyWindow();
    // Without a key window the sheet is laid out for 320 by 480 points, and show() does not resize
    // it later.
    const ui::Rect screen = window ? window->bounds() : ui::Rect{0, 0, 320, 480};
    auto sheet = std::make_shared<MWProfileSheet>(screen);
    sheet->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.4));
    const double contentHeight = content ? content->frame().size.height : 0;
    const double toolbar = withToolbar ? kToolbarHeight : 0;
    // The panel is as tall as its parts: a 200-point picker with the toolbar gives 244, so on a
    // 480-point screen the panel starts at y = 236.
    const double height = toolbar + contentHeight;
    sheet->panel_ =
        std::make_shared<ui::View>(ui::Rect{0, screen.size.height - height, screen.size.width, height});
    sheet->panel_->setBackgroundColor(ui::Color::whiteColor());
    sheet->addSubview(sheet->panel_);
    if (withToolbar) {
        auto bar = std::make_shared<ui::View>(ui::Rect{0, 0, screen.size.width, kToolbarHeight});
        bar->setBackgroundColor(ui::Color::rgb(240, 240, 240));
        sheet->panel_->addSubview(bar);
        sheet->cancelButton_ = ui::Button::create(ui::ButtonType::System, ui::Rect{0, 0, 70, kToolbarHeight});
        sheet->cancelButton_->setTitle("取消");
        sheet->cancelButton_->addTarget(sheet, &MWProfileSheet::cancelTapped, ui::ControlEventTouchUpInside);
        bar->addSubview(sheet->cancelButton_);
        sheet->doneButton_ = ui::Button::create(ui::ButtonType::System,
                                                ui::Rect{screen.size.width - 70, 0, 70, kToolbarHeight});
        sheet->doneButton_->setTitle("完成");
        sheet->doneButton_->addTarget(sheet, &MWProfileSheet::doneTapped, ui::ControlEventTouchUpInside);
        bar->addSubview(sheet->doneButton_);
    }
    if (content) {
        ui::Rect frame = content->frame();
        frame.origin = ui::Point{0, toolbar};
        content->setFrame(frame);
        sheet->panel_->addSubview(content);
        sheet->content_ = content;
    }
    return sheet;
}

void MWProfileSheet::show() {
    if (isShown()) return;
    if (auto window = ui::Application::shared().keyWindow()) window->addSubview(shared_from_this());
}

void MWProfileSheet::dismiss() {
    if (isShown()) removeFromSuperview();
}

void MWProfileSheet::cancelTapped(ui::Button&) {
    // The callback may dismiss the sheet and drop its last reference; this one keeps onCancel_
    // alive until the call returns.
    auto keep = shared_from_this();
    if (onCancel_) onCancel_();
}

void MWProfileSheet::doneTapped(ui::Button&) {
    auto keep = shared_from_this();
    if (onDone_) onDone_();
}
