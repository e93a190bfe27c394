#include "app/kit/common/MWTextField.h"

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
