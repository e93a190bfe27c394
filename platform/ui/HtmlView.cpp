/*
 * Shows HTML as a scrolling view: loading filters the markup, builds the engine's document over a
 * container and estimates its layout cost, falling back to plain paragraphs when that is too high.
 * Layout then sizes the page's view and walks the element tree into links and text blocks, which
 * become clear buttons and labels over the drawn page. Drawing goes through the page's view, which
 * copies a kept picture of the page or has the engine draw it. One counter marks changes of the
 * page and so outdates the kept picture; another marks loads, so that pictures arriving for an
 * earlier page are dropped.
 */
#include "platform/ui/HtmlView.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <utility>

#include "platform/core/Text.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/HtmlDocumentContainer.h"
#include "platform/ui/HtmlMarkupFilter.h"
#include "platform/ui/PixelBlit.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextLayoutCache.h"

namespace ui {

namespace {

// Whether `reference` starts with a scheme ("http:", "mailto:", "javascript:").
bool hasScheme(const std::string& reference) {
    // A colon counts after at least one character, and a character that cannot be in a scheme ends
    // the search. So "a1:x" has a scheme, while ":x" and "dir/page:1" have none, the latter
    // stopping at the slash.
    for (size_t i = 0; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':') return i > 0;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return false;
}

// "/a/b/../c/./d" → "/a/c/d".
std::string removeDotSegmentsOf(const std::string& path) {
    // `path` is expected to start with a slash, since reading starts at index 1.
    std::vector<std::string> segments;
    size_t start = 1;
    // The bound includes the size itself, so a trailing slash yields a last empty segment and
    // survives: "/a/" becomes the segments "a" and "", joined again as "/a/".
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is dropped: "/../x" gives "/x". As the
            // last segment it leaves a directory, so an empty segment keeps the slash: "/a/b/.."
            // gives "/a/".
            if (!segments.empty()) segments.pop_back();
            if (end == path.size()) segments.emplace_back();
        } else if (segment == ".") {
            if (end == path.size()) segments.emplace_back();
        } else {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& s : segments)
        out += "/" + s;
    return out.empty() ? "/" : out;
}

// Makes each run of page white space one space and trims both ends, so "  a \n b " becomes "a b".
// Multibyte characters pass through unchanged, because none of their UTF-8 bytes equals one of the
// characters compared.
std::string collapsePageSpaces(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            // A space is noted here and written when the next visible character comes. Leading
            // space is not noted, as `out` is still empty, and trailing space is not written.
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

Rect pageRectOf(const litehtml::position& p) {
    return Rect{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.width),
                static_cast<double>(p.height)};
}

// The engine's placement is the content box, so padding and border are added on each side. Content
// at x 20, 100 wide, with padding 12 and border 1 gives x 7 and width 126.
Rect borderBoxOf(const litehtml::element& el) {
    const litehtml::position p = el.get_placement();
    return Rect{static_cast<double>(p.x - el.padding_left() - el.border_left()),
                static_cast<double>(p.y - el.padding_top() - el.border_top()),
                static_cast<double>(p.width + el.padding_left() + el.padding_right() + el.border_left() +
                                    el.border_right()),
                static_cast<double>(p.height + el.padding_top() + el.padding_bottom() + el.border_top() +
                                    el.border_bottom())};
}

// A null tag name becomes an empty string, since building a std::string from null is undefined.
std::string tagOf(const litehtml::element& el) {
    const char* tag = el.get_tagName();
    return tag ? tag : "";
}

// Declared ahead for loadHTML; both are defined further down, after the page walk that plainPage
// uses.
double layoutCost(const litehtml::element::ptr& el, int tables);
std::string plainPage(const litehtml::element::ptr& root);

// Tells what flows within the surrounding text block. An inline-block is not inline here, so it
// starts a text block of its own, and as a link it is tapped over its whole box.
bool isInline(const litehtml::element& el) {
    const auto display = el.get_display();
    return display == litehtml::display_inline || display == litehtml::display_inline_text;
}

} // namespace

// ---- link and text views -------------------------------------------------------------------------------

HtmlLinkButton::HtmlLinkButton(Rect frame, std::string url) : Button(frame), url_(std::move(url)) {
    // The page underneath already shows the link's text, so the button must paint nothing. The
    // title is cleared for the highlighted and disabled states too, or it would appear over the
    // page during a press.
    setBackgroundColor(Color::clear());
    for (unsigned state : {ControlStateNormal, ControlStateHighlighted, ControlStateDisabled})
        setTitleColor(Color::clear(), state);
}

void HtmlLinkButton::describe(std::ostream& out) const {
    Button::describe(out);
    out << " -> " << url_;
}

// Carries a paragraph's text at its place on the page without painting it, because the page has
// drawn the same words.
HtmlTextLabel::HtmlTextLabel(Rect frame) : Label(frame) {
    setTextColor(Color::clear());
    setNumberOfLines(0);
    setBackgroundColor(Color::clear());
}

// ---- the document and its view ----------------------------------------------------------------------

struct HtmlView::Document {
    // The container outlives the document that calls it.
    std::unique_ptr<HtmlDocumentContainer> container;
    // Declared after the container so that it is destroyed first.
    litehtml::document::ptr doc;
};

// Draws the page for its HtmlView and holds the overlay of buttons and labels as subviews. Its
// frame follows the laid out page, so its coordinates are the page's.
class HtmlView::DocumentView : public View {
public:
    explicit DocumentView(HtmlView* owner) : owner_(owner) { setOpaque(false); }
    void draw(cairo_t* cr, const Rect& rect) const override {
        if (!owner_) return;
        // Where the renderer left the fill under the page out, the page's background is laid first.
        const bool covers = std::exchange(owner_->coversDocumentBounds_, false);
        // The kept picture includes the background, so a promise to cover the bounds is met by it
        // and needs no further fill.
        if (owner_->drawKeptPage(cr)) return;
        owner_->drawDocument(cr, covers ? &rect : nullptr);
    }
    // Not owned. HtmlView's destructor sets it to null, because a shared pointer held elsewhere
    // can keep this view alive longer than its owner.
    HtmlView* owner_;
};

// The page as last drawn: where (the user space's scale and place, the clip's device pixels), over which
// background, at which change of the page; `surface` holds it once the same frame came twice.
struct HtmlView::KeptPage {
    // The value of pageDrawing_ when the frame was recorded; loading and laying out advance that
    // counter, which makes this entry stale.
    uint64_t drawing = 0;
    cairo_matrix_t matrix{};
    std::array<double, 4> clip{};
    Color background;
    // Owned and destroyed here, which is why copying is deleted. It stays null while a frame has
    // been seen just once.
    cairo_surface_t* surface = nullptr;
    pixelblit::PlainRuns runs; // of `surface`: its plain stretches are filled rather than copied

    KeptPage() = default;
    KeptPage(const KeptPage&) = delete;
    KeptPage& operator=(const KeptPage&) = delete;
    ~KeptPage() {
        if (surface) cairo_surface_destroy(surface);
    }
    // Compares exactly, with no tolerance: a page moved by a fraction of a pixel would be drawn
    // with different edges, so it counts as another frame.
    bool sameFrame(uint64_t d, const cairo_matrix_t& m, const std::array<double, 4>& c,
                   const Color& b) const {
        return drawing == d && matrix.xx == m.xx && matrix.yy == m.yy && matrix.xy == m.xy &&
               matrix.yx == m.yx && matrix.x0 == m.x0 && matrix.y0 == m.y0 && clip == c && background == b;
    }
};

namespace {
// Read from the environment once per thread, at first use. The value "0" turns keeping off; any
// other value, or none, leaves it on.
thread_local bool keepsDrawnPage = [] {
    const char* value = std::getenv("STORYAPP_KEPT_PAGES");
    return !(value && std::string(value) == "0");
}();
thread_local HtmlView::KeptPageCounts keptPageCounts;
} // namespace

// Applies to the calling thread. A picture already kept is not freed by turning this off, and
// serves again if the same frame comes after turning it on.
void HtmlView::setKeepsDrawnPage(bool keeps) {
    keepsDrawnPage = keeps;
}

HtmlView::KeptPageCounts HtmlView::keptPageCounts() {
    // The qualification is needed: inside this method the bare name means the method itself.
    return ::ui::keptPageCounts;
}

// Returns true when the page is on the target and false when the caller must draw it. The first
// frame at a place records its key and returns false, the second equal frame draws the page into a
// surface and shows it, and later equal frames copy that surface.
bool HtmlView::drawKeptPage(cairo_t* cr) const {
    if (!keepsDrawnPage || !document_ || !document_->doc || RenderRecorder::current()) return false;
    // What lies under the page is this view's own fill, nothing else: an opaque plain colour, the page's
    // view drawn first among the subviews, nothing drawn by this view itself.
    const Color background = presentationBackgroundColor();
    // The surface is painted opaque before the page is drawn on it, so a translucent or patterned
    // background would hide what should show through.
    if (background.patternImage() || background.alpha() < 1.0 || subviews().empty() ||
        subviews().front() != documentView_)
        return false;
    // The group target is where drawing lands at this moment, which differs from the context's own
    // target while a group is pushed.
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    std::array<double, 4> clip{};
    // NaN and infinity fail here as well. The bound keeps the later conversions to int in range.
    const auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 1e7; };
    // The copy must land pixel on pixel: no rotation or skew, no mirroring, whole device offsets
    // and a clip of whole pixels that is not empty. Otherwise the picture would have to be
    // resampled and would differ from direct drawing.
    if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0 || !whole(offsetX) || !whole(offsetY) ||
        !TextLayoutCache::wholePixelClip(cr, clip) || !whole(clip[0]) || !whole(clip[1]) || !whole(clip[2]) ||
        !whole(clip[3]) || clip[2] <= clip[0] || clip[3] <= clip[1])
        return false;
    const int width = static_cast<int>(clip[2] - clip[0]), height = static_cast<int>(clip[3] - clip[1]);
    // Limits a kept picture to 4096 by 4096 pixels, 64 MiB at four bytes each. The product is
    // taken in double because it could overflow an int.
    if (static_cast<double>(width) * height > 4096.0 * 4096.0) return false;
    if (!keptPage_ || !keptPage_->sameFrame(pageDrawing_, m, clip, background)) {
        // A new place or a changed page: drawn as usual, kept if the next frame is the same.
        if (!keptPage_) keptPage_ = std::make_unique<KeptPage>();
        // The old picture is freed as soon as the frame differs, so a page that moves on every
        // frame holds no surface.
        if (keptPage_->surface) cairo_surface_destroy(keptPage_->surface);
        keptPage_->surface = nullptr;
        keptPage_->drawing = pageDrawing_;
        keptPage_->matrix = m;
        keptPage_->clip = clip;
        keptPage_->background = background;
        return false;
    }
    if (!keptPage_->surface) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        // Cairo reports failure through an error surface rather than null, and that one is
        // destroyed too. The recorded key stays, so the next equal frame tries again.
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return false;
        }
        cairo_t* page = cairo_create(surface);
        // The fill under the page, then the page, placed on the same pixels as in the frame.
        cairo_set_operator(page, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(page, background.red(), background.green(), background.blue(), 1.0);
        cairo_paint(page);
        cairo_set_operator(page, CAIRO_OPERATOR_OVER);
        // Moves the clip's corner to the surface's origin. With the clip starting at y 40 and the
        // page at y 100, the page lies at y 60 in the surface.
        cairo_matrix_t moved = m;
        moved.x0 -= clip[0];
        moved.y0 -= clip[1];
        cairo_set_matrix(page, &moved);
        // No fill is passed, since the background was painted above.
        drawDocument(page);
        cairo_destroy(page);
        // Pending drawing has to reach the surface's memory before its pixels are examined for
        // plain runs.
        cairo_surface_flush(surface);
        keptPage_->surface = surface;
        keptPage_->runs = pixelblit::PlainRuns::of(surface);
        ++::ui::keptPageCounts.drawn;
    } else {
        ++::ui::keptPageCounts.copied;
    }
    cairo_save(cr);
    // The clip is in device pixels, so the copy is placed without the page's scale and offset.
    cairo_identity_matrix(cr);
    const Rect at{clip[0], clip[1], static_cast<double>(width), static_cast<double>(height)};
    if (!pixelblit::drawUnscaled(cr, keptPage_->surface, true, at, &keptPage_->runs)) {
        // When the direct copy declines, Cairo paints the surface at the same place. The source
        // operator replaces the pixels, which is right because the picture is opaque.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, keptPage_->surface, clip[0], clip[1]);
        cairo_paint(cr);
    }
    cairo_restore(cr);
    return true;
}

// Called through the function registered in the constructor. A true answer leaves a flag that the
// page's view takes and resets on its next draw, so each promise covers one draw.
bool HtmlView::promisesToCoverDocumentBounds() {
    // The page's view is the first thing drawn over this view's own opaque square fill (this view draws
    // nothing itself), so laying that fill again over the page's bounds gives the pixels it gave.
    const Color background = presentationBackgroundColor();
    // Rounded corners refuse the promise, because a square fill laid again would paint over them.
    if (background.patternImage() || background.alpha() < 1.0 || layer().cornerRadius() > 0 ||
        subviews().empty() || subviews().front() != documentView_ || RenderRecorder::current())
        return false;
    coversDocumentBounds_ = true;
    return true;
}

HtmlView::HtmlView(Rect frame) : ScrollView(frame) {
    // The page's view covers its bounds (the kept page, or the fill it lays under the page), so fills
    // under it are left out.
    thread_local const bool declared = [] {
        // Registered once per thread, when its first HtmlView is made. The entry is keyed by the
        // view's exact type, which makes the static cast in it valid.
        Renderer::setCoversOwnBounds(typeid(DocumentView), [](View& view) {
            auto& document = static_cast<DocumentView&>(view);
            return document.owner_ && document.owner_->promisesToCoverDocumentBounds();
        });
        return true;
    }();
    (void)declared;
    setBackgroundColor(Color::whiteColor());
    setClipsToBounds(true);
    auto documentView = std::make_shared<DocumentView>(this);
    // The height stays zero until a page has been laid out.
    documentView->setFrame(Rect{0, 0, frame.width(), 0});
    documentView_ = documentView;
    // Keep this view first among the subviews: the kept picture and the promise to cover the
    // bounds are both refused when another comes before it.
    addSubview(documentView_);
}

HtmlView::~HtmlView() {
    if (auto* view = dynamic_cast<DocumentView*>(documentView_.get())) view->owner_ = nullptr;
}

// An empty page takes the full loading path, so the links, text and title of the old page go, and
// its late pictures are ignored.
void HtmlView::clear() {
    loadHTML("", "");
}

// Replaces the page on the main thread. This view must already be owned by a shared pointer,
// because the overlay and the picture requests call shared_from_this.
void HtmlView::loadHTML(std::string_view html, const std::string& pageURL) {
    STORYAPP_DCHECK_MAIN_THREAD();
    ++generation_;
    ++pageDrawing_;
    pageURL_ = pageURL;
    HtmlMarkup markup = filterHtmlMarkup(html);
    // The engine takes the text as a C string, which would end at the first NUL.
    std::replace(markup.html.begin(), markup.html.end(), '\0', ' ');
    truncated_ = markup.truncated;
    document_ = std::make_unique<Document>();
    // The engine's document, bounded while it is made (HtmlDocumentLimits.h).
    const auto makeDocument = [&](const std::string& text) {
        // On a second call the old document must go before its container is replaced, or it would
        // be left with a destroyed container.
        document_->doc.reset();
        document_->container = std::make_unique<HtmlDocumentContainer>(pageURL);
        document_->container->setViewport(bounds().width(), bounds().height());
        document_->container->setLimits(documentLimits_);
        document_->doc = litehtml::document::createFromUTF8(text.c_str(), document_->container.get(),
                                                            &HtmlDocumentContainer::sharedContext());
        // Adds to the flag instead of setting it, so a cut made by the filter or by an earlier
        // attempt is still reported.
        truncated_ = truncated_ || document_->container->counts().truncated();
    };
    makeDocument(markup.html);
    // Taken before the cost check, since the plain page that may replace this document has no
    // title element.
    title_ = collapsePageSpaces(document_->container->caption());
    if (layoutCost(document_->doc->root(), 0) > kMaxLayoutCost) {
        // Tables nested in tables are laid out again for every level: such a page is shown as its text.
        truncated_ = true;
        // The plain page is a complete string before makeDocument starts, so the tree it is read
        // from may be dropped inside the call.
        makeDocument(plainPage(document_->doc->root()));
    }
    // The counts are copied after the tally so that they include it.
    document_->container->tallyDocument(document_->doc->root());
    documentCounts_ = document_->container->counts();
    setContentOffset(Point{0, 0});
    relayout();
    // Comes last because a provider may answer at once: pictureArrived then needs the new document
    // and generation in place and lays the page out again.
    requestPictures();
}

void HtmlView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // A change of height alone does not lay the page out again.
    if (document_ && bounds().width() != laidOutWidth_) relayout();
}

// Lays the page out for the present width, then updates in turn what depends on it: the page
// view's frame, the note with the scrolled size, and the overlay.
void HtmlView::relayout() {
    ++pageDrawing_;
    const double width = bounds().width() > 0 ? bounds().width() : 320;
    // Records the real width, not the 320 used in place of zero. A view loaded before it has a
    // size is thus laid out again once it gets one.
    laidOutWidth_ = bounds().width();
    documentSize_ = Size{width, 0};
    if (document_ && document_->doc) {
        document_->container->setViewport(width, bounds().height());
        document_->doc->render(static_cast<int>(width));
        // The page is at least as wide as the view. A 900 wide table in a 320 wide view gives 900,
        // so the view scrolls sideways.
        documentSize_.width =
            std::clamp(static_cast<double>(document_->doc->width()), width, kMaxDocumentExtent);
        documentSize_.height =
            std::clamp(static_cast<double>(document_->doc->height()), 0.0, kMaxDocumentExtent);
    }
    documentView_->setFrame(Rect{0, 0, documentSize_.width, documentSize_.height});
    placeTruncationNote();
    rebuildOverlay();
}

// Sets the scrolled size on both paths, so documentSize_ must be final before the call. The note
// is made once and reused until a page that is not truncated removes it.
void HtmlView::placeTruncationNote() {
    if (!truncated_) {
        if (truncationNote_) truncationNote_->removeFromSuperview();
        truncationNote_.reset();
        setContentSize(documentSize_);
        return;
    }
    if (!truncationNote_) {
        truncationNote_ = std::make_shared<Label>();
        truncationNote_->setText(kTruncationNote);
        truncationNote_->setFont(Font::system(13));
        truncationNote_->setTextColor(Color(0.4, 0.4, 0.4, 1));
        truncationNote_->setTextAlignment(TextAlignment::Center);
        addSubview(truncationNote_);
    }
    // The view's width rather than the page's, so that the note is centred in what is seen before
    // scrolling sideways.
    const double width = bounds().width() > 0 ? bounds().width() : documentSize_.width;
    truncationNote_->setFrame(Rect{0, documentSize_.height, width, kTruncationNoteHeight});
    setContentSize(Size{documentSize_.width, documentSize_.height + kTruncationNoteHeight});
}

namespace {

// The text directly within one block element, in two forms: `full` serves text() and the plain
// page, while `plain` serves the labels, as links have buttons of their own. For "See <a>here</a>
// now" with a target, these come out as "See here now" and "See now".
struct TextBlock {
    std::string plain; // without the links' text
    std::string full;  // with it
    // The union of the visible text pieces outside links; without such a piece `hasRect` stays
    // false and no label is made.
    Rect rect;
    bool hasRect = false;
};

// Collects links and text blocks in one walk of the tree, in document order.
struct PageWalk {
    std::vector<HtmlView::Link> links;
    std::vector<TextBlock> blocks;
    // Holds indexes rather than pointers, because `blocks` moves its elements as it grows.
    std::map<const litehtml::element*, size_t> blockIndex;

    // Makes the block on its first text, so elements without text leave none. The reference is
    // good until the next call that adds a block. A null key stands for text outside any block
    // element.
    TextBlock& block(const litehtml::element* key) {
        auto [it, added] = blockIndex.emplace(key, blocks.size());
        if (added) blocks.emplace_back();
        return blocks[it->second];
    }

    // The words of a link arrive one by one and are joined into one box per line. Words spanning x
    // 10 to 40 and 45 to 80 at the same height become 10 to 80; a word on the next line starts a
    // new box.
    static void addLineRect(std::vector<Rect>& rects, const Rect& r) {
        if (r.width() <= 0 || r.height() <= 0) return;
        if (!rects.empty()) {
            Rect& last = rects.back();
            if (std::fabs(last.y() - r.y()) < 1 && r.x() <= last.maxX() + 12 && r.x() >= last.x() - 1) {
                last = last.unionWith(r);
                return;
            }
        }
        rects.push_back(r);
    }

    // `blockKey` is the nearest element around that is not inline and `link` is the link around,
    // or null. In "<p>one <b>two</b></p>" both pieces go to the paragraph's block. A hidden
    // element is skipped with all it holds.
    void walk(const litehtml::element::ptr& el, const litehtml::element* blockKey, HtmlView::Link* link) {
        if (!el || !el->is_visible()) return;
        const std::string tag = tagOf(*el);
        if (!isInline(*el)) blockKey = el.get();
        if (auto text = std::dynamic_pointer_cast<litehtml::el_text>(el)) {
            std::string piece;
            text->get_text(piece);
            const bool space = el->is_white_space();
            TextBlock& b = block(blockKey);
            b.full += space ? " " : piece;
            // Inside a link the text goes to the link and to `full`, and returns before `plain`
            // and the block's rectangle are touched.
            if (link) {
                link->text += space ? " " : piece;
                if (!space) addLineRect(link->rects, pageRectOf(el->get_placement()));
                return;
            }
            b.plain += space ? " " : piece;
            if (!space) {
                const Rect r = pageRectOf(el->get_placement());
                b.rect = b.hasRect ? b.rect.unionWith(r) : r;
                b.hasRect = true;
            }
            return;
        }
        // Lives in this call's frame, so the pointer passed to the children stays valid while they
        // are walked.
        std::optional<HtmlView::Link> own;
        // An anchor inside a link adds to the outer link, and one without a target is treated as
        // ordinary text.
        if (tag == "a" && !link) {
            if (const char* href = el->get_attr("href"); href && *href) {
                own = HtmlView::Link{href, {}, {}};
                link = &*own;
            }
        }
        // A picture adds its box to the link's tap area. Its alternative text names the link when
        // no text has come before it.
        if (tag == "img" && link) {
            addLineRect(link->rects, borderBoxOf(*el));
            if (const char* alt = el->get_attr("alt"); alt && link->text.empty()) link->text = alt;
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
            walk(el->get_child(static_cast<int>(i)), blockKey, link);
        if (own) {
            // A link laid out as a box (a button) is tapped anywhere in its box.
            if (!isInline(*el)) own->rects = {borderBoxOf(*el)};
            own->text = collapsePageSpaces(own->text);
            // A link with no area on the page is left out, as there is nothing to tap.
            if (!own->rects.empty()) links.push_back(std::move(*own));
        }
    }
};

// Visits hidden elements too, parents before children, and cannot be stopped early: callers
// looking for one element ignore the rest once they have it.
template <typename F> void forEachElement(const litehtml::element::ptr& el, const F& f) {
    if (!el) return;
    f(*el);
    for (size_t i = 0; i < el->get_children_count(); ++i)
        forEachElement(el->get_child(static_cast<int>(i)), f);
}

// Goes by the computed display, so a div styled as a table counts and a table tag styled as a
// block does not.
bool isTableBox(const litehtml::element& el) {
    const auto display = el.get_display();
    return display == litehtml::display_table || display == litehtml::display_inline_table;
}

// What laying the page out costs, roughly: the engine lays a table's content out again for each table
// it sits in (about three times a level), so each element counts 3^(tables around it).
double layoutCost(const litehtml::element::ptr& el, int tables) {
    if (!el) return 0;
    if (isTableBox(*el)) ++tables;
    // Elements of a table count 3, and those of a table inside it 9. The depth is capped at 40 to
    // keep the power within reasonable bounds.
    double cost = std::pow(3.0, std::min(tables, 40));
    // Stops once the limit is passed, so a costly page is not walked to its end; the sum is then
    // merely known to be over the limit.
    for (size_t i = 0; i < el->get_children_count() && cost <= HtmlView::kMaxLayoutCost; ++i)
        cost += layoutCost(el->get_child(static_cast<int>(i)), tables);
    return cost;
}

// The page's text blocks as paragraphs of a plain page with its title.
std::string plainPage(const litehtml::element::ptr& root) {
    PageWalk walk;
    walk.walk(root, nullptr, nullptr);
    std::string html = "<html><body>";
    for (const auto& block : walk.blocks) {
        // Uses the text with the links' words, though the links themselves are lost. Escaping
        // keeps text such as "<b>" from turning into markup.
        const std::string text = collapsePageSpaces(block.full);
        if (!text.empty()) html += "<p>" + core::htmlEscape(text) + "</p>";
    }
    return html + "</body></html>";
}

} // namespace

void HtmlView::rebuildOverlay() {
    // Goes over a copy, because removing a view changes the list of subviews.
    for (const auto& sub : std::vector<ViewPtr>(documentView_->subviews()))
        sub->removeFromSuperview();
    links_.clear();
    textBlocks_.clear();
    if (!document_ || !document_->doc) return;
    PageWalk walk;
    walk.walk(document_->doc->root(), nullptr, nullptr);
    for (auto& link : walk.links) {
        // References into the page keep their "#", by which activate recognises them.
        if (!link.url.starts_with("#")) link.url = document_->container->resolve(link.url);
    }
    links_ = std::move(walk.links);

    // The handlers belong to buttons that this view owns, so a strong pointer in them would form a
    // cycle and keep the view alive.
    std::weak_ptr<HtmlView> weak = std::static_pointer_cast<HtmlView>(shared_from_this());
    // One limit for buttons and labels together; links come first, so labels get what remains.
    size_t made = 0;
    for (const auto& link : links_) {
        for (const auto& rect : link.rects) {
            if (made >= kMaxAccessibilityViews) break;
            // A link broken over two lines gets two buttons, each with the whole text and the same
            // address.
            auto button = std::make_shared<HtmlLinkButton>(rect, link.url);
            button->setTitle(link.text.empty() ? link.url : link.text);
            button->addHandler(ControlEventTouchUpInside, [weak, url = link.url](Control&) {
                if (auto self = weak.lock()) self->activate(url);
            });
            documentView_->addSubview(button);
            ++made;
        }
    }
    for (auto& block : walk.blocks) {
        block.full = collapsePageSpaces(block.full);
        // Collected before the limit is checked, and the loop goes on past the limit, so text()
        // stays complete when labels run out.
        if (!block.full.empty()) textBlocks_.push_back(block.full);
        const std::string plain = collapsePageSpaces(block.plain);
        if (plain.empty() || !block.hasRect || made >= kMaxAccessibilityViews) continue;
        auto label = std::make_shared<HtmlTextLabel>(block.rect);
        label->setText(plain);
        // Inserted beneath the buttons: a paragraph's rectangle can span the links within it, and
        // a label on top would lie over their buttons.
        documentView_->insertSubview(label, 0);
        ++made;
    }
}

std::string HtmlView::text() const {
    std::string out;
    for (const auto& block : textBlocks_) {
        if (!out.empty()) out += "\n";
        out += block;
    }
    return out;
}

std::vector<HtmlView::ElementBox> HtmlView::elementBoxes(const std::string& tag) const {
    std::vector<ElementBox> boxes;
    if (!document_ || !document_->doc) return boxes;
    forEachElement(document_->doc->root(), [&](const litehtml::element& el) {
        if (tagOf(el) != tag || !el.is_visible()) return;
        const char* id = el.get_attr("id");
        boxes.push_back(ElementBox{tag, id ? id : "", borderBoxOf(el)});
    });
    return boxes;
}

// Takes page coordinates. Where links overlap, the first in document order wins.
std::optional<std::string> HtmlView::linkAt(Point documentPoint) const {
    for (const auto& link : links_) {
        for (const auto& rect : link.rects) {
            if (rect.contains(documentPoint)) return link.url;
        }
    }
    return std::nullopt;
}

// The text must equal the link's whole text after its spaces were collapsed. Of several such links
// the first is followed.
bool HtmlView::activateLinkWithText(const std::string& text) {
    for (const auto& link : links_) {
        if (link.text == text) {
            activate(link.url);
            return true;
        }
    }
    return false;
}

// Searches the elements, since the collected links do not keep their classes. The first visible
// match with a target is followed, its address resolved as for the buttons.
bool HtmlView::activateLinkWithClass(const std::string& className) {
    if (!document_ || !document_->doc) return false;
    std::optional<std::string> href;
    forEachElement(document_->doc->root(), [&](const litehtml::element& el) {
        if (href || tagOf(el) != "a" || !el.is_visible()) return;
        const char* classes = el.get_attr("class");
        const char* target = el.get_attr("href");
        if (!classes || !target || !*target) return;
        // Spaces around the list and the name make whole words match: "button" is found in "button
        // secondary", but "but" is not.
        const std::string list = std::string(" ") + classes + " ";
        if (list.find(" " + className + " ") != std::string::npos) href = target;
    });
    if (!href) return false;
    activate(href->starts_with("#") ? *href : document_->container->resolve(*href));
    return true;
}

// References into the page scroll it, and other addresses go to the delegate if it still exists.
// An empty or unknown place does nothing and is not reported.
void HtmlView::activate(const std::string& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (url.starts_with("#")) {
        // A place in this page: the element with that id (or an anchor with that name).
        const std::string name = url.substr(1);
        std::optional<double> top;
        if (document_ && document_->doc && !name.empty()) {
            forEachElement(document_->doc->root(), [&](const litehtml::element& el) {
                if (top) return;
                const char* id = el.get_attr("id");
                const char* anchorName = tagOf(el) == "a" ? el.get_attr("name") : nullptr;
                if ((id && name == id) || (anchorName && name == anchorName)) top = borderBoxOf(el).y();
            });
        }
        // A place near the end of the page stops at the last scroll position, and the sideways
        // position is kept.
        if (top) setContentOffset(Point{contentOffset().x, std::clamp(*top, 0.0, maximumContentOffset().y)});
        return;
    }
    if (auto delegate = delegate_.lock()) delegate->htmlViewDidActivateLink(*this, url);
}

// Addresses are gathered before anyone is asked, because a provider that answers at once changes
// the container's pictures during the calls.
void HtmlView::requestPictures() {
    if (!document_) return;
    std::vector<std::string> wanted;
    for (auto& [url, picture] : document_->container->pictures()) {
        if (picture.state != HtmlDocumentContainer::PictureState::Wanted) continue;
        // Marked before the request goes out, so another call does not ask for it again.
        picture.state = HtmlDocumentContainer::PictureState::Requested;
        wanted.push_back(url);
    }
    if (!imageProvider_) {
        for (const auto& url : wanted)
            document_->container->setPicture(url, nullptr);
        return;
    }
    std::weak_ptr<HtmlView> weak = std::static_pointer_cast<HtmlView>(shared_from_this());
    // Copied into each callback, so the answer can be matched with the page that asked for it.
    const uint64_t generation = generation_;
    for (const auto& url : wanted) {
        imageProvider_(url, [weak, generation, url](HtmlImageData data) {
            if (auto self = weak.lock()) self->pictureArrived(generation, url, std::move(data));
        });
    }
}

void HtmlView::pictureArrived(uint64_t generation, const std::string& url, HtmlImageData data) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // An answer for a page replaced in the meantime is dropped here.
    if (generation != generation_ || !document_) return;
    ImagePtr image = std::move(data.image);
    // A ready image takes precedence over bytes. If the bytes cannot be read, the image stays null
    // and is handed on as such.
    if (!image && !data.bytes.empty()) {
        // Decoded when drawn, at the size its box gives it: a page of large pictures shown small holds
        // small pixels, under the pictures' memory budget.
        auto decoded =
            Image::fromDataDecodedOnUse(std::vector<uint8_t>(data.bytes.begin(), data.bytes.end()));
        if (decoded) image = decoded.value();
    }
    document_->container->setPicture(url, std::move(image));
    // Laid out again at once: the page's boxes (and the link views) follow the picture's size.
    relayout();
}

size_t HtmlView::pendingPictureCount() const {
    if (!document_) return 0;
    size_t pending = 0;
    for (const auto& [url, picture] : document_->container->pictures()) {
        if (picture.state == HtmlDocumentContainer::PictureState::Requested ||
            picture.state == HtmlDocumentContainer::PictureState::Wanted)
            ++pending;
    }
    return pending;
}

// `underFill` is null when the background is already in place, as in the kept picture or when no
// promise was made.
void HtmlView::drawDocument(cairo_t* cr, const Rect* underFill) const {
    if (underFill) {
        // This view's fill over the page's bounds, owed to the renderer: laid first, unless the page's own
        // background covers it at once.
        const Color background = presentationBackgroundColor().withAlpha(1.0);
        if (document_ && document_->doc) {
            document_->container->oweFill(*underFill, background);
        } else {
            cairo_rectangle(cr, underFill->x(), underFill->y(), underFill->width(), underFill->height());
            cairo_set_source_rgba(cr, background.red(), background.green(), background.blue(), 1.0);
            cairo_fill(cr);
        }
    }
    if (!document_ || !document_->doc) return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // Converting a double outside the range of int is undefined, and clip extents can be very
    // large.
    const auto clampInt = [](double v) {
        return static_cast<int>(std::clamp(v, -kMaxDocumentExtent, kMaxDocumentExtent));
    };
    // The extra unit makes up for rounding start and size apart. From 0.6 to 10.4 the start is 0
    // and the size 10, which would end before 10.4; 11 covers it.
    const litehtml::position clip(clampInt(std::floor(x1)), clampInt(std::floor(y1)),
                                  clampInt(std::ceil(x2 - x1)) + 1, clampInt(std::ceil(y2 - y1)) + 1);
    // The clip in effect here, read once for the page's texts: the container's drawing puts back every clip
    // it sets, so text drawn while the engine sets none takes it (HtmlDocumentContainer::draw_text) instead
    // of reading Cairo's clip again for each word.
    TextLayoutCache::KnownClip& known = TextLayoutCache::knownClip();
    // Saved and put back at the end, since the page may be drawn into a kept surface in the middle
    // of an outer drawing that uses the same record.
    const TextLayoutCache::KnownClip outer = known;
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0, scaleX = 0, scaleY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    known.cr = cr;
    known.target = target;
    known.armed = false;
    // The pixels can be trusted to be the surface's own if no group is pushed and the surface has
    // neither offset nor scale; otherwise the clip is marked unknown.
    known.known = target == cairo_get_target(cr) && offsetX == 0 && offsetY == 0 && scaleX == 1 &&
                  scaleY == 1 && TextLayoutCache::wholePixelClip(cr, known.pixels);
    document_->doc->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
    // Settles the fill handed over above within the same draw, while the context is still valid.
    document_->container->payOwedFill(cr);
    known = outer;
}

void HtmlView::describe(std::ostream& out) const {
    out << " \"" << title_ << "\" page " << documentSize_.width << "x" << documentSize_.height;
}

// Resolves `reference` against `base`: with the base path "/dir/page.html", "../x?q" gives "/x?q"
// on the base's host. Path parts are cleaned of dot segments, while the other forms are joined as
// they stand.
std::string HtmlView::resolveURL(const std::string& base, const std::string& reference) {
    std::string ref = reference;
    // Spaces around an address in markup are not part of it.
    while (!ref.empty() && std::isspace(static_cast<unsigned char>(ref.front())))
        ref.erase(ref.begin());
    while (!ref.empty() && std::isspace(static_cast<unsigned char>(ref.back())))
        ref.pop_back();
    if (hasScheme(ref)) return ref;
    const auto schemeEnd = base.find("://");
    // Without a full base, such as the empty one after clear(), the trimmed reference is returned
    // unresolved.
    if (schemeEnd == std::string::npos) return ref;
    // Keeps the colon, so a reference starting with two slashes can be appended directly.
    const std::string scheme = base.substr(0, schemeEnd + 1);
    if (ref.starts_with("//")) return scheme + ref;
    const auto pathStart = base.find_first_of("/?#", schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    // May start with a question mark when the base has a query right after the host. `pathOnly` is
    // then empty, and "/" stands in for it below.
    std::string basePath = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    basePath = basePath.substr(0, basePath.find('#'));
    // An empty reference means the base page itself, with its query but without its fragment.
    if (ref.empty()) return origin + basePath;
    if (ref.front() == '#') return origin + basePath + ref;
    const std::string pathOnly = basePath.substr(0, basePath.find('?'));
    if (ref.front() == '?') return origin + (pathOnly.empty() ? "/" : pathOnly) + ref;
    // Path references: the query and fragment of `ref` stay as they are.
    const auto refPathEnd = std::min(ref.find_first_of("?#"), ref.size());
    std::string path = ref.substr(0, refPathEnd);
    const std::string rest = ref.substr(refPathEnd);
    if (path.empty() || path.front() != '/') {
        // The base's directory up to and including its last slash: "/dir/page.html" gives "/dir/",
        // so "x" becomes "/dir/x".
        const std::string dir =
            pathOnly.empty() || pathOnly.front() != '/' ? "/" : pathOnly.substr(0, pathOnly.rfind('/') + 1);
        path = dir + path;
    }
    return origin + removeDotSegmentsOf(path) + rest;
}

} // namespace ui
