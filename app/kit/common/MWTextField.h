#pragma once
// MWTextField: a text field whose placeholder is drawn in one of two house styles chosen by `type`:
// 0 bold 18 points in ochre, 1 regular 17 points in blue; any other type draws no placeholder.
// Main thread only.
#include <cstdint>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextField.h"

class MWTextField : public ui::TextField {
public:
    struct PlaceholderStyle {
        ui::Font font;
        ui::Color color;
    };

    explicit MWTextField(const ui::Rect& frame = {}) : ui::TextField(frame) {}

    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }

    // The placeholder's font and colour for the type; none for a type that draws no placeholder.
    std::optional<PlaceholderStyle> placeholderStyle() const;
    void drawPlaceholderInRect(cairo_t* cr, const ui::Rect& rect) const override;

private:
    int32_t type_ = 0;
};
