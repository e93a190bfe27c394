/*
 * Builds the badges from a picture and, for two of the three forms, a label laid over it. Each
 * factory sizes the badge, shows its picture and adds the label as a subview, where badgeText
 * later finds it. The number reader serves the round badge, which needs the count only to decide
 * whether to cap the text.
 */
#include "app/kit/common/MWBadgeImageView.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/core/Text.h"
#include "platform/ui/Image.h"

namespace {
constexpr const char* kRoundBadge = "downLoadNum.png";
constexpr const char* kPillBadge = "badge_image_bg.png";

// Shows the named picture, stretched with the caps when asked and present; a missing picture keeps its
// name so that it draws as a placeholder.
void showPicture(ui::ImageView& view, const char* name, bool stretch, double leftCap, double topCap) {
    auto image = ui::Image::named(name);
    if (image && stretch) {
        view.setImage(image->stretchable(leftCap, topCap));
    } else {
        view.setImageNamed(name);
    }
}
} // namespace

// Reads up to the first character that is not a digit: " 12abc" gives 12, and "abc" or a lone sign
// gives 0.
int32_t MWBadgeIntValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        // Checked at every digit, so the 64-bit value cannot overflow however long the text is. It
        // stops at 2147483648, one above the largest result: negated, that is exactly the smallest
        // 32-bit value, and the positive case is cut by one below.
        if (value > std::numeric_limits<int32_t>::max()) {
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
            break;
        }
        ++i;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

std::shared_ptr<MWBadgeImageView> MWBadgeImageView::initWithText(const std::string& text,
                                                                 const ui::Font& font) {
    auto badge = std::make_shared<MWBadgeImageView>();
    // The frame has to be set before textLabel is called, because that centres the label in the
    // badge's bounds.
    badge->setFrame(ui::Rect(0, 0, 17, 17));
    showPicture(*badge, kRoundBadge, true, 17, 17);
    // Below 100 the text itself is shown, not the number read from it: "7" stays "7", "150"
    // becomes "99", and text without digits is shown unchanged.
    badge->addSubview(badge->textLabel(MWBadgeIntValue(text) >= 100 ? "99" : text, font));
    return badge;
}

std::shared_ptr<MWBadgeImageView> MWBadgeImageView::initWithImage() {
    auto badge = std::make_shared<MWBadgeImageView>();
    auto dot = ui::make<ui::ImageView>(ui::Rect(0, 0, 17, 17));
    dot->setImageNamed(kRoundBadge);
    badge->addSubview(dot);
    return badge;
}

std::shared_ptr<MWBadgeImageView> MWBadgeImageView::initWtihUpdateCounts(const std::string& text,
                                                                         const ui::Font& font) {
    auto badge = std::make_shared<MWBadgeImageView>();
    // The picture is stretched only for two or more UTF-16 units; a single character leaves it
    // unstretched.
    showPicture(*badge, kPillBadge, core::utf16Length(text) > 1, 10, 0);
    auto picture = ui::Image::named(kPillBadge);
    double pictureHeight = picture ? picture->size().height : 17; // a missing picture draws 17 high
    ui::Size textSize = text.empty() ? ui::Size{} : font.sizeOfText(text);
    // The 16 points are 8 on each side, matching the label's x of 8: text 20 wide gives a badge 36
    // wide.
    badge->setFrame(ui::Rect(0, 0, text.empty() ? 16 : textSize.width + 16, pictureHeight));
    auto label = ui::make<ui::Label>(ui::Rect(8, 1, textSize.width, textSize.height));
    label->setText(text);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::rgb(42, 61, 10));
    label->setFont(font);
    label->setTextAlignment(ui::TextAlignment::Center);
    badge->addSubview(label);
    return badge;
}

std::shared_ptr<ui::Label> MWBadgeImageView::textLabel(const std::string& text, const ui::Font& font) {
    ui::Size size = font.sizeOfText(text);
    // Text larger than the badge gets a negative origin and sticks out evenly: 21 wide in a badge
    // of 17 starts at -2.
    ui::Rect b = bounds();
    auto label = ui::make<ui::Label>(
        ui::Rect((b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height));
    label->setText(text);
    label->setFont(font);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

std::string MWBadgeImageView::badgeText() const {
    for (const auto& sub : subviews()) {
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) {
            return label->text();
        }
    }
    return {};
}
