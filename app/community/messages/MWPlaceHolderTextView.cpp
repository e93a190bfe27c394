/*
 * Shows a label behind the text for as long as the text is empty. Typed edits and setText() lead
 * to textChanged, which normally only switches the label's alpha, while a new placeholder or a
 * layout pass runs layoutPlaceholder, which also makes, styles and measures the label. Views have
 * to come from create(), since the constructor alone does not start the observing.
 */
#include "app/community/messages/MWPlaceHolderTextView.h"

#include "platform/core/ThreadChecker.h"

std::shared_ptr<MWPlaceHolderTextView> MWPlaceHolderTextView::create(ui::Rect frame) {
    auto view = std::make_shared<MWPlaceHolderTextView>(frame);
    // A separate step after construction, because shared_from_this() needs a shared_ptr that
    // already owns the view.
    view->observeEdits();
    return view;
}

MWPlaceHolderTextView::MWPlaceHolderTextView(ui::Rect frame) : ui::TextView(frame) {}

void MWPlaceHolderTextView::observeEdits() {
    // A strong pointer in the callback would keep the view alive, and with it the token whose
    // release ends the observing.
    std::weak_ptr<MWPlaceHolderTextView> weak =
        std::static_pointer_cast<MWPlaceHolderTextView>(shared_from_this());
    // Only this view's own edits; the token stops the observing when the view goes.
    textObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        ui::kTextViewTextDidChangeNotification,
        [weak](const core::Notification&) {
            if (auto self = weak.lock()) self->textChanged();
        },
        static_cast<const void*>(static_cast<ui::View*>(this)));
}

void MWPlaceHolderTextView::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    layoutPlaceholder();
}

void MWPlaceHolderTextView::setPlaceholderColor(const ui::Color& color) {
    placeholderColor_ = color;
    if (placeHolderLabel_) placeHolderLabel_->setTextColor(color);
}

void MWPlaceHolderTextView::setText(const std::string& text) {
    // The base text must be set first, as textChanged reads it back through text().
    ui::TextView::setText(text);
    textChanged();
}

void MWPlaceHolderTextView::textChanged() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Nothing to switch here: layoutPlaceholder has already hidden any label when the placeholder
    // became empty.
    if (placeholder_.empty()) return;
    if (!placeHolderLabel_) {
        layoutPlaceholder();
        return;
    }
    placeHolderLabel_->setAlpha(text().empty() ? 1 : 0);
}

void MWPlaceHolderTextView::layoutSubviews() {
    ui::TextView::layoutSubviews();
    layoutPlaceholder();
}

void MWPlaceHolderTextView::layoutPlaceholder() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (placeholder_.empty()) {
        if (placeHolderLabel_) placeHolderLabel_->setAlpha(0);
        return;
    }
    if (!placeHolderLabel_) {
        placeHolderLabel_ = std::make_shared<ui::Label>(ui::Rect{8, 8, bounds().width() - 16, 0});
        placeHolderLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
        placeHolderLabel_->setNumberOfLines(0);
        placeHolderLabel_->setBackgroundColor(ui::Color::clear());
        placeHolderLabel_->setAlpha(0);
        placeHolderLabel_->setTag(kPlaceholderLabelTag);
        addSubview(placeHolderLabel_);
    }
    placeHolderLabel_->setFont(font());
    placeHolderLabel_->setTextColor(placeholderColor_);
    placeHolderLabel_->setText(placeholder_);
    // sizeToFit changes the frame, so the full width is restored before each measuring; a view 308
    // wide gives the label 292 to wrap in.
    placeHolderLabel_->setFrame(ui::Rect{8, 8, bounds().width() - 16, 0});
    placeHolderLabel_->sizeToFit();
    sendSubviewToBack(placeHolderLabel_);
    placeHolderLabel_->setAlpha(text().empty() ? 1 : 0);
}
