#pragma once
// MWTextField: a text field whose placeholder is drawn in one of two house styles chosen by `type`:
// 0 bold 18 points in ochre, 1 regular 17 points in blue; any other type draws no placeholder.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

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

    // A comment box's typing rule, for its delegate's should-change answer: the Send key (a line break) hands
    // the field's text to `send` and types nothing; another edit is taken while the text stays within
    // `maxLength` UTF-16 units, else the text is cut to that length and the edit refused.
    static bool commentBoxShouldChange(ui::TextField& field, const std::string& replacement, size_t maxLength,
                                       const std::function<void(const std::string&)>& send);
    // The same rule for a comment box that is a (growing) text view, whose Send key types a line break.
    static bool commentBoxShouldChange(ui::TextView& view, const std::string& replacement, size_t maxLength,
                                       const std::function<void(const std::string&)>& send);

private:
    int32_t type_ = 0;
};
