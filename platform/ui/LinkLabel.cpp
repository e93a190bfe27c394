#include "platform/ui/LinkLabel.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>

namespace ui {

namespace {

bool isAsciiAlnum(unsigned char c) {
    return c < 0x80 && std::isalnum(c) != 0;
}

// Characters a web address may hold (RFC 3986's unreserved, reserved and '%').
bool isUrlChar(unsigned char c) {
    if (isAsciiAlnum(c)) return true;
    static constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=%";
    return c < 0x80 && kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isMailLocalChar(unsigned char c) {
    return isAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool isMailDomainChar(unsigned char c) {
    return isAsciiAlnum(c) || c == '.' || c == '-';
}

bool startsWithNoCase(const std::string& text, size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
    }
    return true;
}

// A word starts at `at` when nothing of an address comes just before it.
bool wordStart(const std::string& text, size_t at) {
    return at == 0 || !isUrlChar(static_cast<unsigned char>(text[at - 1]));
}

// The end of the web address starting at `at`, without the punctuation that closes a sentence.
size_t urlEnd(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && isUrlChar(static_cast<unsigned char>(text[end])))
        ++end;
    static constexpr std::string_view kTrailing = ".,;:!?'\")]";
    while (end > at && kTrailing.find(text[end - 1]) != std::string_view::npos)
        --end;
    return end;
}

std::optional<DetectedLink> webAddressAt(const std::string& text, size_t at) {
    if (!wordStart(text, at)) return std::nullopt;
    for (std::string_view scheme : {"http://", "https://"}) {
        if (startsWithNoCase(text, at, scheme)) {
            const size_t end = urlEnd(text, at);
            if (end <= at + scheme.size()) return std::nullopt;
            return DetectedLink{at, end - at, text.substr(at, end - at)};
        }
    }
    if (startsWithNoCase(text, at, "www.")) {
        const size_t end = urlEnd(text, at);
        if (end <= at + 4) return std::nullopt;
        return DetectedLink{at, end - at, "http://" + text.substr(at, end - at)};
    }
    return std::nullopt;
}

// A mail address whose '@' is at `at`: the local part before it, a dotted domain after it.
std::optional<DetectedLink> mailAddressAround(const std::string& text, size_t at, size_t from) {
    size_t begin = at;
    while (begin > from && isMailLocalChar(static_cast<unsigned char>(text[begin - 1])))
        --begin;
    size_t end = at + 1;
    while (end < text.size() && isMailDomainChar(static_cast<unsigned char>(text[end])))
        ++end;
    while (end > at + 1 && (text[end - 1] == '.' || text[end - 1] == '-'))
        --end;
    const std::string domain = text.substr(at + 1, end - at - 1);
    const size_t dot = domain.rfind('.');
    if (begin == at || dot == std::string::npos || dot == 0 || domain.size() - dot - 1 < 2)
        return std::nullopt;
    return DetectedLink{begin, end - begin, "mailto:" + text.substr(begin, end - begin)};
}

// A phone number at `at`: digits, with '+' first and '-' or ' ' between groups, seven digits or more.
std::optional<DetectedLink> phoneNumberAt(const std::string& text, size_t at) {
    if (at > 0 && (isAsciiAlnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '+'))
        return std::nullopt;
    size_t end = at;
    if (text[end] == '+') ++end;
    std::string digits;
    size_t lastDigit = end;
    while (end < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[end]);
        if (std::isdigit(c) != 0 && c < 0x80) {
            digits += static_cast<char>(c);
            lastDigit = ++end;
        } else if ((c == '-' || c == ' ') && end + 1 < text.size() &&
                   std::isdigit(static_cast<unsigned char>(text[end + 1])) != 0) {
            ++end;
        } else {
            break;
        }
    }
    if (digits.size() < 7 ||
        (lastDigit < text.size() && std::isalpha(static_cast<unsigned char>(text[lastDigit])) != 0))
        return std::nullopt;
    const std::string prefix = text[at] == '+' ? "+" : "";
    return DetectedLink{at, lastDigit - at, "tel:" + prefix + digits};
}

PangoLayout* newLayout(PangoContext* context, const LinkLabel& label) {
    PangoLayout* layout = pango_layout_new(context);
    label.font().configureLayout(layout, label.text(), label.bounds().width(), label.numberOfLines(),
                                 label.lineBreakMode(), label.textAlignment());
    return layout;
}

guint16 channel(double value) {
    return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535.0);
}

} // namespace

std::vector<DetectedLink> detectLinks(const std::string& text) {
    std::vector<DetectedLink> links;
    size_t i = 0;
    size_t from = 0; // a mail address's local part does not reach back into an earlier link
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::optional<DetectedLink> found;
        if (c == 'h' || c == 'H' || c == 'w' || c == 'W') {
            found = webAddressAt(text, i);
        }
        if (!found && c == '@') {
            found = mailAddressAround(text, i, from);
        }
        if (!found && (c == '+' || (std::isdigit(c) != 0 && c < 0x80))) {
            found = phoneNumberAt(text, i);
        }
        if (found) {
            // A mail address found at its '@' may have begun with letters already stepped over.
            links.push_back(*found);
            i = found->location + found->length;
            from = i;
            continue;
        }
        ++i;
    }
    return links;
}

LinkLabel::LinkLabel(Rect frame) : Label(frame) {
    setUserInteractionEnabled(true);
}

std::optional<DetectedLink> LinkLabel::linkAtPoint(Point point) const {
    const auto found = links();
    if (found.empty()) return std::nullopt;
    const Rect box = textRect();
    PangoLayout* layout = newLayout(Font::measuringContext(), *this);
    int index = 0;
    int trailing = 0;
    const bool inside =
        pango_layout_xy_to_index(layout, static_cast<int>((point.x - box.x()) * PANGO_SCALE),
                                 static_cast<int>((point.y - box.y()) * PANGO_SCALE), &index, &trailing);
    g_object_unref(layout);
    if (!inside || index < 0) return std::nullopt;
    for (const auto& link : found) {
        const size_t at = static_cast<size_t>(index);
        if (at >= link.location && at < link.location + link.length) return link;
    }
    return std::nullopt;
}

bool LinkLabel::handleTap(const Touch& touch) {
    const auto link = linkAtPoint(touch.locationIn(*this));
    if (!link) return Label::handleTap(touch);
    if (auto delegate = delegate_.lock()) delegate->linkLabelDidSelectLink(*this, link->url);
    return true;
}

void LinkLabel::draw(cairo_t* cr, const Rect& rect) const {
    const auto found = links();
    if (found.empty()) {
        Label::draw(cr, rect);
        return;
    }
    const Rect box = textRect();
    // Not clipped to the bounds: the last line's underline may hang a little below them.
    cairo_save(cr);
    // Laid out as it was measured (the measuring context), so the lines fill the box the label was sized to.
    PangoLayout* layout = newLayout(Font::measuringContext(), *this);
    PangoAttrList* attributes = pango_attr_list_new();
    for (const auto& link : found) {
        PangoAttribute* colour = pango_attr_foreground_new(
            channel(linkColor_.red()), channel(linkColor_.green()), channel(linkColor_.blue()));
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        for (PangoAttribute* attribute : {colour, underline}) {
            attribute->start_index = static_cast<guint>(link.location);
            attribute->end_index = static_cast<guint>(link.location + link.length);
            pango_attr_list_insert(attributes, attribute);
        }
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    const Color c = isEnabled() ? textColor() : textColor().withAlpha(textColor().alpha() * 0.5);
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
    cairo_move_to(cr, box.x(), box.y());
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}

} // namespace ui
