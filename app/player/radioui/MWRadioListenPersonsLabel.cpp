/*
 * Keeps the listener mark in step with the text: it starts hidden, and each setText shows or hides
 * it along with indenting the count.
 */
#include "app/player/radioui/MWRadioListenPersonsLabel.h"

#include "platform/core/ThreadChecker.h"

MWRadioListenPersonsLabel::MWRadioListenPersonsLabel(ui::Rect frame) : ui::Label(frame) {
    imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 9, 16, 12));
    imageView_->setImageNamed(kIconName);
    imageView_->setHidden(true);
    addSubview(imageView_);
}

void MWRadioListenPersonsLabel::setText(const std::string& text) {
    STORYAPP_DCHECK_MAIN_THREAD();
    ui::Label::setText(text.empty() ? text : kIndent + text);
    imageView_->setHidden(text.empty());
}
