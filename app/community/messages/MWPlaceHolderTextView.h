#pragma once
// MWPlaceHolderTextView: a text view that shows a grey placeholder text while it holds no text. The
// placeholder is a label (tag 999) made once, at (8, 8) and the view's width less 16 wide, word-wrapped
// over as many lines as it needs, in the view's font and the placeholder colour, behind the text; it is
// opaque exactly while the text is empty and the placeholder is not. The view follows its own edits through
// the text views' did-change notice (textChanged) and every setText().
//
//   auto box = MWPlaceHolderTextView::create(ui::Rect{6, 5, 308, 40});
//   box->setPlaceholder("回复小明:");
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

class MWPlaceHolderTextView : public ui::TextView {
public:
    static constexpr int kPlaceholderLabelTag = 999;

    // Made with an empty placeholder and a light grey placeholder colour, observing its own edits.
    static std::shared_ptr<MWPlaceHolderTextView> create(ui::Rect frame = {});
    explicit MWPlaceHolderTextView(ui::Rect frame = {});

    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    const ui::Color& placeholderColor() const { return placeholderColor_; }
    void setPlaceholderColor(const ui::Color& color);
    // The placeholder's label, once the placeholder has been laid out (null before).
    const std::shared_ptr<ui::Label>& placeHolderLabel() const { return placeHolderLabel_; }

    // Sets the text and shows or hides the placeholder to match.
    void setText(const std::string& text);
    // Shows the placeholder while the text is empty, hides it while there is text.
    void textChanged();

    void layoutSubviews() override;

private:
    void observeEdits();
    // Makes the label once and gives it the placeholder's text, font and colour.
    void layoutPlaceholder();

    std::string placeholder_;
    ui::Color placeholderColor_ = ui::Color::lightGray();
    std::shared_ptr<ui::Label> placeHolderLabel_;
    core::ObserverToken textObserver_;
};
