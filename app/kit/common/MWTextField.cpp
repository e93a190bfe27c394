/*
 * Styles the placeholder by the field's type and applies one typing rule to comment boxes. Both
 * public overloads forward to a single template, so a change to the rule reaches the single-line
 * field and the text view alike.
 */
#include "app/kit/common/MWTextField.h"

#include "platform/core/Text.h"
#include "platform/ui/Label.h"

std::optional<MWTextField::PlaceholderStyle> MWTextField::placeholderStyle() const {
    switch (type_) {
    case 0:
        return PlaceholderStyle{ui::Font::boldSystem(18), ui::Color::rgb(210, 163, 40)};
    case 1:
        return PlaceholderStyle{ui::Font::system(17), ui::Color::rgb(55, 128, 189)};
    default:
        return std::nullopt;
    }
}

void MWTextField::drawPlaceholderInRect(cairo_t* cr, const ui::Rect& rect) const {
    auto style = placeholderStyle();
    if (!style) {
        return;
    }
    ui::drawText(cr, placeholder(), style->font, style->color, rect, textAlignment(), 1,
                 ui::LineBreakMode::TailTruncation);
}

namespace {

template <typename Box>
bool commentBoxRule(Box& box, const std::string& replacement, size_t maxLength,
                    const std::function<void(const std::string&)>& send) {
    if (replacement == ui::TextView::kReturnKeyText) {
        send(box.text());
        return false; // the Send key never puts a line break into the text
    }
    const std::string text = box.text();
    // The sum may equal maxLength: with a limit of 10, 8 + 2 units pass and 9 + 2 are refused. The
    // rule is not told which range is replaced, so typing over a selection counts as an addition.
    if (core::utf16Length(text) + core::utf16Length(replacement) < maxLength + 1) return true;
    // Text already within the limit keeps its content here; the cut matters for text that grew
    // past the limit by another route.
    box.setText(core::utf16Prefix(text, maxLength));
    return false;
}

} // namespace

bool MWTextField::commentBoxShouldChange(ui::TextField& field, const std::string& replacement,
                                         size_t maxLength,
                                         const std::function<void(const std::string&)>& send) {
    return commentBoxRule(field, replacement, maxLength, send);
}

bool MWTextField::commentBoxShouldChange(ui::TextView& view, const std::string& replacement, size_t maxLength,
                                         const std::function<void(const std::string&)>& send) {
    return commentBoxRule(view, replacement, maxLength, send);
}
