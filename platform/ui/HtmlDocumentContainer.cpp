/*
 * Answers what the layout engine asks of its host: fonts and text widths, picture sizes, media
 * features, the splitting of text into words, and the drawing of text, list markers, backgrounds
 * and borders with cairo. Fonts are kept in a list and go back to the engine as handles.
 * load_image notes the pictures a page wants, setPicture brings them in, and measuring and drawing
 * look them up under the same resolved URL. Clips are only stacked as the engine sets and drops
 * them; the draw calls put them on the cairo context for themselves. Before it draws anything,
 * each draw call settles the fill left by oweFill, so that it lies beneath.
 */
#include "platform/ui/HtmlDocumentContainer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/HtmlView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayoutCache.h"

namespace ui {

namespace {

// The DejaVu faces hold no Chinese characters, so each list names a second family that does.
constexpr const char* kMonospaceFamily = "DejaVu Sans Mono, WenQuanYi Micro Hei";
constexpr const char* kSerifFamily = "DejaVu Serif, WenQuanYi Micro Hei";

// The engine's built-in look of elements: the usual defaults of HTML, for a phone-sized page.
constexpr const char* kDefaultStyleSheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4, h5, h6,
noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section, article, aside, main, figure,
figcaption, details, summary, legend { display: block }
head, script, style, title, meta, link, base, noscript, template, datalist, param { display: none }
li { display: list-item }
table { display: table; border-collapse: separate; border-spacing: 2px }
tr { display: table-row }
thead { display: table-header-group }
tbody { display: table-row-group }
tfoot { display: table-footer-group }
col { display: table-column }
colgroup { display: table-column-group }
td, th { display: table-cell; padding: 1px; vertical-align: inherit }
caption { display: table-caption; text-align: center }
th { font-weight: bold; text-align: center }
img { display: inline-block }
body { margin: 8px; line-height: 1.3 }
h1 { font-size: 2em; margin: .67em 0 }
h2 { font-size: 1.5em; margin: .75em 0 }
h3 { font-size: 1.17em; margin: .83em 0 }
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1em 0 }
h5 { font-size: .83em; margin: 1.5em 0 }
h6 { font-size: .75em; margin: 1.67em 0 }
h1, h2, h3, h4, h5, h6, b, strong, th { font-weight: bold }
blockquote { margin-left: 40px; margin-right: 40px }
i, cite, em, var, address, dfn { font-style: italic }
pre, tt, code, kbd, samp { font-family: monospace }
pre { white-space: pre; margin: 1em 0 }
big { font-size: 1.17em }
small, sub, sup { font-size: .83em }
sub { vertical-align: sub }
sup { vertical-align: super }
s, strike, del { text-decoration: line-through }
u, ins { text-decoration: underline }
hr { border-top: 1px solid #c8c8c8; margin: 8px 0; height: 0 }
ol, ul, dir, menu { padding-left: 40px }
dd { margin-left: 40px }
ol { list-style-type: decimal }
ul { list-style-type: disc }
ul ul, ol ul { list-style-type: circle }
center { text-align: center }
a[href] { color: #1a56b0; text-decoration: underline; cursor: pointer }
)css";

// The colour channels stay in 0 to 255; only alpha is brought to 0 to 1, so an alpha of 128
// becomes about 0.5.
Color webColorOf(const litehtml::web_color& c) {
    return Color::rgb(c.red, c.green, c.blue, c.alpha / 255.0);
}

// Cairo wants all four channels in 0 to 1, with the colour not multiplied by alpha beforehand.
void setWebColor(cairo_t* cr, const litehtml::web_color& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// Serves background and border boxes too, not just list markers.
Rect markerRectOf(const litehtml::position& p) {
    return Rect{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.width),
                static_cast<double>(p.height)};
}

// The first family of a CSS font-family list that we have a face for, else the system font.
std::string familyFor(const std::string& list) {
    // An empty list still makes one pass, finds an empty name and ends at the system family. After
    // the last name `start` is one past the list's size, which ends the loop.
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = std::min(list.find(',', start), list.size());
        std::string name;
        for (char c : list.substr(start, end - start)) {
            // Quotes and spaces go and ASCII letters become small, so "'Courier New'" is compared
            // as "couriernew". The cast to unsigned char is needed because std::tolower is
            // undefined for negative values, which UTF-8 bytes can be in a plain char.
            if (c != '"' && c != '\'' && c != ' ')
                name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        start = end + 1;
        if (name.find("mono") != std::string::npos || name.find("courier") != std::string::npos)
            return kMonospaceFamily;
        // "serif" has to match as a whole name: a search within the name would also catch
        // "sans-serif", which belongs to the system family.
        if (name == "serif" || name.find("times") != std::string::npos ||
            name.find("song") != std::string::npos)
            return kSerifFamily;
        // The first name that is not empty settles the answer: "Arial, serif" gives the system
        // family without looking at "serif", while ", serif" passes over the empty entry and gives
        // the serif one.
        if (!name.empty()) return Font::kSystemFamily;
    }
    return Font::kSystemFamily;
}

// UTF-8 reading for split_text: the code point at `i` and its length (a broken byte reads as itself).
char32_t codePointAt(const std::string_view text, size_t i, size_t& length) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes that the lead byte promises: 0xE5 promises 2. ASCII and a
    // stray continuation byte (0x80 to 0xBF) promise none and are returned as they are.
    const size_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    length = 1;
    // The last promised byte sits at i + extra, so a character cut off by the end of the text
    // reads as one byte. `length` is already 1 here, and callers step on by it.
    if (extra == 0 || i + extra >= text.size()) return b;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes.
    // For E5 9B BD it leaves 0x5, then the loop makes 0x15B and 0x56FD.
    char32_t cp = b & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return b;
        cp = (cp << 6) | (next & 0x3F);
    }
    length = extra + 1;
    return cp;
}

// split_text makes each of these characters a word of its own, which lets a line break between any
// two of them without a space.
bool isWideCharacter(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Marks that may not begin a line: they stay with the character before them.
bool isClosingMark(char32_t cp) {
    // But for 0x201D and 0x2019, these marks also lie within isWideCharacter's ranges. split_text
    // therefore has to ask this function first, or a mark would start a word and could begin a
    // line.
    static constexpr char32_t kMarks[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F,
                                          0xFF09, 0x300D, 0x300F, 0x300B, 0x3009, 0x3011, 0x201D, 0x2019};
    return std::find(std::begin(kMarks), std::end(kMarks), cp) != std::end(kMarks);
}

// A negative side becomes 0, which draw_background takes as no picture to draw.
int clampSide(int v) {
    return std::clamp(v, 0, HtmlDocumentContainer::kMaxPictureSide);
}

// Boxes of plain colour filled without a clip, and text drawn without saving the drawing state where no
// clip is set (on by default; off draws them the general way, as a reference).
thread_local bool plainBoxes = true;

// Both axes of all four corners have to be 0 or less; a single positive radius sends the box to
// the rounded ways of drawing.
bool squareCorners(const litehtml::border_radiuses& r) {
    return r.top_left_x <= 0 && r.top_left_y <= 0 && r.top_right_x <= 0 && r.top_right_y <= 0 &&
           r.bottom_left_x <= 0 && r.bottom_left_y <= 0 && r.bottom_right_x <= 0 && r.bottom_right_y <= 0;
}

// Whether `r` (user space) lands on whole device pixels, the user space scaled and moved but not turned.
bool onWholePixels(cairo_t* cr, const Rect& r) {
    // Without turn or skew the box stays a rectangle on the device, so two opposite corners tell
    // about all four edges. At a scale of 2, x from 3 to 8 lands on 6 and 16 and passes; at 1.5 it
    // lands on 4.5 and fails.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return false;
    double x0 = r.x(), y0 = r.y(), x1 = r.maxX(), y1 = r.maxY();
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    for (double v : {x0, y0, x1, y1}) {
        // Not-a-number fails the first test, as it differs from itself; infinite and huge
        // coordinates fail the second.
        if (v != std::floor(v) || std::fabs(v) > 1e7) return false;
    }
    return true;
}

} // namespace

// The base starts out as the page's own URL. It is copied from the member because the parameter
// has been moved from by then, so pageURL_ has to stay declared before baseURL_.
HtmlDocumentContainer::HtmlDocumentContainer(std::string pageURL)
    : pageURL_(std::move(pageURL)), baseURL_(pageURL_) {}

// The switch is thread-local: it holds for all containers drawing on the calling thread and for no
// other thread.
void HtmlDocumentContainer::setDrawsPlainBoxesDirectly(bool direct) {
    plainBoxes = direct;
}

litehtml::context& HtmlDocumentContainer::sharedContext() {
    // Made once and kept for the whole run (documents of any view share it).
    static litehtml::context* context = [] {
        // The built-in sheet is parsed this one time. HtmlBoundedRoot tells the default sheet from
        // a page's sheets by the address of this context's master_css(), so there must be one
        // lasting context.
        auto* made = new litehtml::context();
        made->load_master_stylesheet(kDefaultStyleSheet);
        return made;
    }();
    return *context;
}

const char* HtmlDocumentContainer::defaultStyleSheet() {
    return kDefaultStyleSheet;
}

// The engine gets whole numbers from this: get_client_rect and get_media_features drop any
// fraction, so 320.9 counts as 320.
void HtmlDocumentContainer::setViewport(double width, double height) {
    viewportWidth_ = width;
    viewportHeight_ = height;
}

std::string HtmlDocumentContainer::resolve(const std::string& reference) const {
    return HtmlView::resolveURL(baseURL_, reference);
}

// Fills only entries that load_image has made. A URL the page never asked for is ignored, so the
// map cannot grow past kMaxPictures from here.
void HtmlDocumentContainer::setPicture(const std::string& url, ImagePtr image) {
    auto it = pictures_.find(url);
    if (it == pictures_.end()) return;
    // The state has to be read from `image` before the next line moves it away. A null image means
    // that loading failed.
    it->second.state = image ? PictureState::Loaded : PictureState::Failed;
    it->second.image = std::move(image);
}

// Notes a fill without painting it, in place of any fill still owed. It stays owed until
// payOwedFill paints it or draw_background finds it fully covered.
void HtmlDocumentContainer::oweFill(const Rect& rect, const Color& color) {
    owedFill_.emplace(rect, color);
}

void HtmlDocumentContainer::payOwedFill(cairo_t* cr) {
    if (!owedFill_) return;
    // Copies, not references: the reset on the next line destroys the stored pair.
    const auto [rect, color] = *owedFill_;
    owedFill_.reset();
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    cairo_fill(cr);
}

// Handles are positions plus one, which leaves 0 to mean no font. A handle outside the list gives
// null, and the callers check for that.
const HtmlDocumentContainer::FontEntry* HtmlDocumentContainer::fontOf(litehtml::uint_ptr handle) const {
    if (handle == 0 || handle > fonts_.size()) return nullptr;
    return &fonts_[handle - 1];
}

litehtml::uint_ptr HtmlDocumentContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                      litehtml::font_style, unsigned int decoration,
                                                      litehtml::font_metrics* fm) {
    FontEntry entry;
    // The size is clamped before the font is made, so the metrics below belong to the font that is
    // really drawn. Weights from 600 up take the bold face: CSS "bold" is 700, while 500 stays
    // regular.
    entry.font = Font(familyFor(faceName ? faceName : ""), std::clamp(size, kMinFontSize, kMaxFontSize),
                      weight >= 600);
    entry.decoration = decoration;
    entry.ascent = entry.font.ascender();
    if (fm) {
        const double lineHeight = entry.font.lineHeight();
        fm->ascent = static_cast<int>(std::ceil(entry.font.ascender()));
        fm->descent = static_cast<int>(std::ceil(-entry.font.descender()));
        // Ascent and descent are rounded up separately and can add up to more than the rounded
        // line height. With 13.2, 3.3 and 16.5 they become 14 and 4, so the height is 18 and not
        // 17.
        fm->height = std::max(static_cast<int>(std::ceil(lineHeight)), fm->ascent + fm->descent);
        fm->x_height = static_cast<int>(std::lround(entry.font.pointSize() * 0.52));
        // The engine skips drawing white space unless told otherwise; with a decoration the spaces
        // are drawn too, so that an underline runs on between words.
        fm->draw_spaces = decoration != litehtml::font_decoration_none;
    }
    fonts_.push_back(entry);
    return fonts_.size();
}

void HtmlDocumentContainer::delete_font(litehtml::uint_ptr) {
    // Handles are indices that stay valid for the document's life; entries are small.
}

int HtmlDocumentContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    const FontEntry* entry = fontOf(hFont);
    if (!entry || !text || !*text) return 0;
    return static_cast<int>(entry->font.widthOfText(text));
}

void HtmlDocumentContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text,
                                      litehtml::uint_ptr hFont, litehtml::web_color color,
                                      const litehtml::position& pos) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    // Paid before the early return and before any clip of ours is applied, so the fill is neither
    // lost with an empty text nor cut to an element's clip.
    payOwedFill(cr);
    const FontEntry* entry = fontOf(hFont);
    if (!entry || !text || !*text || color.alpha == 0) return;
    // Text drawing leaves the drawing state as it found it but for the path and, for decorations, the
    // source: saved only when a clip is set here.
    const bool saves = !plainBoxes || !clips_.empty();
    if (saves) {
        cairo_save(cr);
        applyClips(cr);
    }
    // The box is the measured width rounded up: a point more each way keeps the glyphs' overhang.
    const Rect box{static_cast<double>(pos.x), static_cast<double>(pos.y), pos.width + 2.0, pos.height + 1.0};
    // Without a clip of ours the clip is the one HtmlView::drawDocument noted for this context.
    TextLayoutCache::KnownClip& known = TextLayoutCache::knownClip();
    const bool armed = known.armed;
    // The noted clip holds only for its own context and only while no clip of ours narrows it. The
    // old value is put back after the text, so later drawing finds it unchanged.
    known.armed = !saves && known.cr == cr;
    drawText(cr, text, entry->font, webColorOf(color), box, TextAlignment::Left, 1, LineBreakMode::Clip,
             false);
    known.armed = armed;
    if (entry->decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) {
        // One unit up to a font size of 16, then growing with the font: size 32 gives 2.
        const double thickness = std::max(1.0, entry->font.pointSize() / 16);
        setWebColor(cr, color);
        if (entry->decoration & litehtml::font_decoration_underline) {
            // The top of the underline lies one thickness below the baseline: with a top of 10, an
            // ascent of 15 and a thickness of 1 it covers 26 to 27. Both decorations join one path
            // and are filled together.
            cairo_rectangle(cr, pos.x, pos.y + entry->ascent + thickness, pos.width, thickness);
        }
        if (entry->decoration & litehtml::font_decoration_linethrough) {
            cairo_rectangle(cr, pos.x, pos.y + entry->ascent * 0.65, pos.width, thickness);
        }
        cairo_fill(cr);
    }
    if (saves) cairo_restore(cr);
}

int HtmlDocumentContainer::pt_to_px(int pt) const {
    // CSS counts 72 points and 96 pixels to the inch, so 12pt is 16px.
    return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int HtmlDocumentContainer::get_default_font_size() const {
    return 16;
}

// familyFor turns this name into the system family.
const litehtml::tchar_t* HtmlDocumentContainer::get_default_font_name() const {
    return "sans-serif";
}

void HtmlDocumentContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    payOwedFill(cr);
    const Rect box = markerRectOf(marker.pos);
    if (box.width() <= 0 || box.height() <= 0) return;
    cairo_save(cr);
    applyClips(cr);
    // A marker picture takes the place of the drawn marker altogether: while it is not loaded
    // nothing shows, with no bullet instead. This early way out needs its own cairo_restore.
    if (!marker.image.empty()) {
        auto it = pictures_.find(pictureURL(marker.image.c_str(), marker.baseurl));
        if (it != pictures_.end() && it->second.image) it->second.image->drawInRect(cr, box);
        cairo_restore(cr);
        return;
    }
    setWebColor(cr, marker.color);
    const double side = std::min(box.width(), box.height());
    switch (marker.marker_type) {
    case litehtml::list_style_type_none:
        break;
    case litehtml::list_style_type_circle:
        cairo_set_line_width(cr, 1);
        // The line is 1 wide and centred on the path, so the radius gives up half of it. With a
        // side of 8 the ring covers 3 to 4 from the centre and stays within the box.
        cairo_arc(cr, box.midX(), box.midY(), side / 2 - 0.5, 0, 2 * M_PI);
        cairo_stroke(cr);
        break;
    case litehtml::list_style_type_square:
        cairo_rectangle(cr, box.midX() - side / 2, box.midY() - side / 2, side, side);
        cairo_fill(cr);
        break;
    case litehtml::list_style_type_disc:
        cairo_arc(cr, box.midX(), box.midY(), side / 2, 0, 2 * M_PI);
        cairo_fill(cr);
        break;
    // Takes each type not named above, so those all show decimal numbers. A negative index shows
    // as 0.
    default: {
        // Numbered lists: the number, right-aligned against the marker's box.
        const FontEntry* entry = fontOf(marker.font);
        const Font font = entry ? entry->font : Font::system(16);
        const std::string text = std::to_string(std::max(marker.index, 0)) + ".";
        const double width = font.widthOfText(text);
        const double height = font.lineHeight();
        drawText(cr, text, font, webColorOf(marker.color),
                 Rect{box.maxX() - width, box.midY() - height / 2, width + 1, height + 1},
                 TextAlignment::Left, 1, LineBreakMode::Clip, false);
        break;
    }
    }
    cairo_restore(cr);
}

std::string HtmlDocumentContainer::pictureURL(const litehtml::tchar_t* src,
                                              const litehtml::tchar_t* baseurl) const {
    // A picture named in a style sheet is relative to that sheet, whose own address may be
    // relative to the document. The result is the key in pictures_, so the document's base has to
    // be settled before load_image: a later change would make relative names miss their entries.
    const std::string base = baseurl && *baseurl ? HtmlView::resolveURL(baseURL_, baseurl) : baseURL_;
    return HtmlView::resolveURL(base, src ? src : "");
}

void HtmlDocumentContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
    if (!src || !*src) return;
    const std::string url = pictureURL(src, baseurl);
    // A URL already noted keeps its state and image when the page names it again. Past
    // kMaxPictures new ones are not noted, so they have no size and are not drawn.
    if (url.empty() || pictures_.count(url) || pictures_.size() >= kMaxPictures) return;
    pictures_.emplace(url, Picture{});
}

void HtmlDocumentContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                           litehtml::size& sz) {
    // A picture that is unknown, not yet loaded or failed has a size of 0 by 0.
    sz.width = 0;
    sz.height = 0;
    auto it = pictures_.find(pictureURL(src, baseurl));
    if (it == pictures_.end() || !it->second.image) return;
    const Size size = it->second.image->size();
    sz.width = clampSide(static_cast<int>(std::lround(size.width)));
    sz.height = clampSide(static_cast<int>(std::lround(size.height)));
}

void HtmlDocumentContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    const Rect clip = markerRectOf(bg.clip_box);
    // The short way needs each of these: a clip of ours would have to be applied, and an edge
    // between device pixels would be smoothed differently by a fill than by a clip.
    const bool plain = plainBoxes && bg.image.empty() && clips_.empty() && squareCorners(bg.border_radius) &&
                       clip.width() > 0 && clip.height() > 0 && onWholePixels(cr, clip);
    // An opaque plain box over all of an owed fill sets every pixel the fill would: the fill is left out.
    if (owedFill_ && plain && bg.color.alpha == 255 && clip.minX() <= owedFill_->first.minX() &&
        clip.minY() <= owedFill_->first.minY() && clip.maxX() >= owedFill_->first.maxX() &&
        clip.maxY() >= owedFill_->first.maxY())
        owedFill_.reset();
    // The fill has to be down before the box is painted over it. This also comes before the return
    // for an empty box, which covers nothing.
    payOwedFill(cr);
    if (clip.width() <= 0 || clip.height() <= 0) return;
    if (plain) {
        // A plain colour on a box of whole pixels: filled as it is, the very pixels that painting through a
        // clip to the box gives, without the clip.
        if (bg.color.alpha > 0) {
            setWebColor(cr, bg.color);
            cairo_rectangle(cr, clip.x(), clip.y(), clip.width(), clip.height());
            cairo_fill(cr);
        }
        return;
    }
    // The top left corner's horizontal radius stands for all four corners here.
    const double radius = std::max(0, bg.border_radius.top_left_x);
    if (plainBoxes && bg.image.empty() && clips_.empty() && onWholePixels(cr, clip)) {
        // A plain colour in round corners on a box of whole pixels: the rounded box filled, the pixels that
        // painting through it as a clip gives.
        if (bg.color.alpha > 0) {
            setWebColor(cr, bg.color);
            Renderer::addRoundedRectPath(cr, clip, radius);
            cairo_fill(cr);
        }
        return;
    }
    cairo_save(cr);
    applyClips(cr);
    // The clips of ours go on first, as cairo_clip uses up the current path; the rounded box then
    // narrows them further.
    Renderer::addRoundedRectPath(cr, clip, radius);
    cairo_clip(cr);
    if (bg.color.alpha > 0) {
        setWebColor(cr, bg.color);
        cairo_paint(cr);
    }
    if (!bg.image.empty()) {
        auto it = pictures_.find(pictureURL(bg.image.c_str(), bg.baseurl.c_str()));
        const ImagePtr image = it != pictures_.end() ? it->second.image : nullptr;
        const double w = clampSide(bg.image_size.width);
        const double h = clampSide(bg.image_size.height);
        // Besides leaving out empty pictures, this keeps the divisions by w and h below from
        // dividing by 0.
        if (image && w > 0 && h > 0) {
            // Tiles cover the clip box from the picture's position; a picture smaller than a point in either
            // direction, or one that would need too many tiles, is drawn once.
            const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                                 bg.repeat == litehtml::background_repeat_repeat_x;
            const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                                 bg.repeat == litehtml::background_repeat_repeat_y;
            double x0 = bg.position_x;
            double y0 = bg.position_y;
            // Moves the start by whole tiles to the last one at or before the clip's left edge.
            // With the clip at 10, the picture at 35 and tiles 20 wide, it steps back 2 tiles to
            // -5, and that tile covers -5 to 15.
            if (repeatX) x0 -= std::ceil((x0 - clip.x()) / w) * w;
            if (repeatY) y0 -= std::ceil((y0 - clip.y()) / h) * h;
            // Enough tiles to reach the far edge: from -5 to 110 with tiles of 20 is 5.75, so 6. A
            // direction without repeat has one tile at the given position.
            const double xs = repeatX ? std::ceil((clip.maxX() - x0) / w) : 1;
            const double ys = repeatY ? std::ceil((clip.maxY() - y0) / h) : 1;
            // On a box of 320 by 480, tiles of 8 by 8 make 2400 and are laid; tiles of 4 by 4
            // would make 9600, so the picture is drawn once.
            if (xs * ys > 4096) {
                image->drawInRect(
                    cr, Rect{static_cast<double>(bg.position_x), static_cast<double>(bg.position_y), w, h});
            } else {
                for (double j = 0; j < ys; ++j)
                    for (double i = 0; i < xs; ++i)
                        image->drawInRect(cr, Rect{x0 + i * w, y0 + j * h, w, h});
            }
        }
    }
    cairo_restore(cr);
}

void HtmlDocumentContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                         const litehtml::position& draw_pos, bool) {
    auto* cr = reinterpret_cast<cairo_t*>(hdc);
    payOwedFill(cr);
    const Rect box = markerRectOf(draw_pos);
    if (box.width() <= 0 || box.height() <= 0) return;
    auto shown = [](const litehtml::border& b) {
        return b.width > 0 && b.color.alpha > 0 && b.style != litehtml::border_style_none &&
               b.style != litehtml::border_style_hidden;
    };
    cairo_save(cr);
    applyClips(cr);
    const int radius = borders.radius.top_left_x;
    // Compares widths and visibility but not colours: a rounded border is stroked in the top
    // side's colour all round.
    const bool uniform = borders.left.width == borders.top.width &&
                         borders.right.width == borders.top.width &&
                         borders.bottom.width == borders.top.width && shown(borders.top) &&
                         shown(borders.left) && shown(borders.right) && shown(borders.bottom);
    if (uniform && radius > 0) {
        const double w = borders.top.width;
        setWebColor(cr, borders.top.color);
        cairo_set_line_width(cr, w);
        // A stroke is centred on its path, so the path moves in by half the width and its radius
        // shrinks as much. With width 4 and radius 10 the path has radius 8, and the outer edge
        // comes out at 10 along the box.
        Renderer::addRoundedRectPath(cr, box.insetBy(w / 2, w / 2), std::max(0.0, radius - w / 2));
        cairo_stroke(cr);
    } else {
        auto side = [&](const litehtml::border& b, const Rect& r) {
            if (!shown(b)) return;
            setWebColor(cr, b.color);
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
            cairo_fill(cr);
        };
        // The sides are plain rectangles that overlap in the corners. Left and right are painted
        // last, so their colours own the corners.
        side(borders.top, Rect{box.x(), box.y(), box.width(), static_cast<double>(borders.top.width)});
        side(borders.bottom, Rect{box.x(), box.maxY() - borders.bottom.width, box.width(),
                                  static_cast<double>(borders.bottom.width)});
        side(borders.left, Rect{box.x(), box.y(), static_cast<double>(borders.left.width), box.height()});
        side(borders.right, Rect{box.maxX() - borders.right.width, box.y(),
                                 static_cast<double>(borders.right.width), box.height()});
    }
    cairo_restore(cr);
}

void HtmlDocumentContainer::set_caption(const litehtml::tchar_t* caption) {
    caption_ = caption ? caption : "";
    // Counts bytes, not characters.
    if (caption_.size() > 512) caption_.resize(512);
}

void HtmlDocumentContainer::set_base_url(const litehtml::tchar_t* base_url) {
    // Resolved against the page's URL and not the current base, so a second call replaces the
    // first instead of building on it. An empty value leaves the base alone.
    if (base_url && *base_url) baseURL_ = HtmlView::resolveURL(pageURL_, base_url);
}

void HtmlDocumentContainer::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {}

void HtmlDocumentContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {
    // Links are followed through HtmlView's link views, never from inside the engine.
}

void HtmlDocumentContainer::set_cursor(const litehtml::tchar_t*) {}

void HtmlDocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    bool wordStart = true;
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        // A byte from 0x80 up is part of a longer UTF-8 character and must stay as it is; case
        // changes touch ASCII letters only. It also counts as the inside of a word.
        if (u >= 0x80) {
            wordStart = false;
            continue;
        }
        // Capitalising raises a letter at the start or after white space and leaves the rest: "a-b
        // wORD" becomes "A-b WORD".
        if (tt == litehtml::text_transform_uppercase ||
            (tt == litehtml::text_transform_capitalize && wordStart)) {
            c = static_cast<char>(std::toupper(u));
        } else if (tt == litehtml::text_transform_lowercase) {
            c = static_cast<char>(std::tolower(u));
        }
        wordStart = std::isspace(u) != 0;
    }
}

void HtmlDocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring&,
                                       litehtml::tstring&) {
    // An emptied text leaves the engine no rules to parse, so imported sheets add nothing to the
    // page's style.
    text.clear();
}

void HtmlDocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool,
                                     bool) {
    // Only the rectangle is kept; corner radii do not shape the clip.
    clips_.push_back(pos);
}

void HtmlDocumentContainer::del_clip() {
    // Popping an empty vector is undefined, so a del_clip without its set_clip does nothing.
    if (!clips_.empty()) clips_.pop_back();
}

void HtmlDocumentContainer::applyClips(cairo_t* cr) const {
    for (const auto& clip : clips_) {
        // cairo_clip can only narrow the clip, so nested clips intersect, and callers have to wrap
        // this in cairo_save and cairo_restore to get rid of them. A negative size would span an
        // area on the other side of the origin; as 0 it lets nothing through.
        cairo_rectangle(cr, clip.x, clip.y, std::max(0, clip.width), std::max(0, clip.height));
        cairo_clip(cr);
    }
}

void HtmlDocumentContainer::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, static_cast<int>(viewportWidth_), static_cast<int>(viewportHeight_));
}

void HtmlDocumentContainer::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = static_cast<int>(viewportWidth_);
    media.height = static_cast<int>(viewportHeight_);
    // From here on the answers are fixed, so media rules on device size, colour or resolution come
    // out the same on any screen; only width and height above follow setViewport.
    media.device_width = 320;
    media.device_height = 480;
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 192;
    // Asked right after the tree is made, before any style: the cheapest moment to cut it down.
    boundTreeBeforeStyles();
}

void HtmlDocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "zh";
    culture = "CN";
}

void HtmlDocumentContainer::split_text(const char* text,
                                       const std::function<void(const litehtml::tchar_t*)>& on_word,
                                       const std::function<void(const litehtml::tchar_t*)>& on_space) {
    if (!text) return;
    const std::string_view all(text);
    std::string word;
    // Each word and each space is an engine object: past the page's budget they are not made at all.
    auto emit = [&](const std::function<void(const litehtml::tchar_t*)>& to, const std::string& piece) {
        // The count runs on over all calls for this container and covers words and spaces alike.
        // Dropped pieces are counted but never reach the engine.
        if (textPieces_ >= limits_.maxNodes) {
            ++counts_.droppedText;
            return;
        }
        ++textPieces_;
        to(piece.c_str());
    };
    auto flush = [&] {
        // A word too long to measure in one go is broken at character boundaries.
        if (word.size() > limits_.maxWordBytes) ++counts_.brokenWords;
        while (word.size() > limits_.maxWordBytes) {
            size_t cut = limits_.maxWordBytes;
            // word[cut] is the first byte left for the next piece, so a continuation byte there
            // means the cut is inside a character. With a limit of 10 and characters of 3 bytes it
            // steps back from 10 to 9.
            while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
                --cut;
            // A run of nothing but continuation bytes offers no boundary. It is cut at the limit,
            // as a cut of 0 would erase nothing and the loop would not end.
            if (cut == 0) cut = limits_.maxWordBytes;
            emit(on_word, word.substr(0, cut));
            word.erase(0, cut);
        }
        if (!word.empty()) emit(on_word, word);
        word.clear();
    };
    // Set after a wide character or a closing mark, so that Latin text following it starts a new
    // word. "听W国。b c" comes out as 听, W, 国。, b, a space and c.
    bool lastWide = false;
    for (size_t i = 0; i < all.size();) {
        size_t length = 1;
        const char32_t cp = codePointAt(all, i, length);
        // The piece takes the original bytes and not the decoded value, so a broken byte passes
        // through unchanged.
        const std::string piece(all.substr(i, length));
        i += length;
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f') {
            // The word has to go out before the space, or the engine would get them in the wrong
            // order. Each white space character is a piece of its own.
            flush();
            emit(on_space, piece);
            lastWide = false;
        } else if (isClosingMark(cp)) {
            // At the start of the text or after a space there is nothing before it, and the mark
            // begins the word itself.
            word += piece; // stays with what came before
            lastWide = true;
        } else if (isWideCharacter(cp)) {
            // The new character is held back in `word` instead of being sent at once, so that
            // closing marks can still join it.
            flush();
            word = piece;
            lastWide = true;
        } else {
            if (lastWide) flush();
            word += piece;
            lastWide = false;
        }
    }
    // Sends the last word, which no space or wide character followed.
    flush();
}

} // namespace ui
