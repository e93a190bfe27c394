#pragma once
// MWBadgeImageView: the number badge of the tab bar, settings rows, personal pages and album bar.
// Three forms: a 17-point round badge with a count (counts of 100 or more show "99"), a plain dot, and
// a pill that grows with its text. Main thread only.
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWBadgeImageView : public ui::ImageView {
public:
    // A round badge (0, 0, 17, 17) with the count text, or "99" when its integer value is 100 or more.
    static std::shared_ptr<MWBadgeImageView> initWithText(const std::string& text, const ui::Font& font);
    // A plain dot: a zero frame holding a 17-point picture view.
    static std::shared_ptr<MWBadgeImageView> initWithImage();
    // A pill as wide as the text plus 16 points (16 without text), in dark green text.
    static std::shared_ptr<MWBadgeImageView> initWtihUpdateCounts(const std::string& text,
                                                                  const ui::Font& font);

    MWBadgeImageView() = default;

    // A white label of the text's size, centred in the badge.
    std::shared_ptr<ui::Label> textLabel(const std::string& text, const ui::Font& font);
    // The text the badge shows (its first label's), empty when none.
    std::string badgeText() const;
};

// The integer value of a text as the platform reads it: leading blanks, an optional sign and the digits
// that follow; 0 when there are none; clamped to the 32-bit range.
int32_t MWBadgeIntValue(const std::string& text);
