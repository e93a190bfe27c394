#pragma once
// HtmlView: a web page laid out and drawn by an HTML/CSS engine (litehtml) through our renderer, inside a
// scroll view. It shows what it is given; it fetches nothing but pictures, which it asks a provider for.
//
//   auto page = std::make_shared<ui::HtmlView>(Rect{0, 0, 320, 416});
//   page->setDelegate(self);                       // link taps come here; the view never navigates
//   page->setImageProvider(provider);              // picture bytes by absolute address
//   page->loadHTML(body, "http://host/path/page.html");
//   page->title();                                 // from <title>
//
// The one rule: a tapped link only reaches the delegate (resolved against the page's address, or its
// <base href>); whether and how it is followed (the sign-in callback, which schemes may leave) is the
// delegate's decision. Links to a place in the same page ("#name") scroll there instead.
//
// The page is drawn by a content view as tall as the laid-out document; over it, transparent views
// stand for what a person can see and tap: one HtmlLinkButton per link (titled with the link's text, at
// the link's boxes) and one HtmlTextLabel per block of plain text. They draw nothing (the document draws
// the page), but hit-testing, the test driver, view dumps and the command mode find the page's links and
// texts through them as they find any button or label.
//
// Untrusted markup: loadHTML parses at most HtmlMarkupLimits::kMaxBytes (256 KiB) of the page, at most
// kMaxTags tags and kMaxDepth levels of nested elements (see HtmlMarkupFilter.h); scripts are never run
// and are left out with their content. The laid-out document is cut to kMaxDocumentExtent points each
// way. Tables nested in tables make layout work grow about threefold a level: a page whose estimate passes
// kMaxLayoutCost is shown as its plain text (and counts as truncated). At most kMaxAccessibilityViews link
// and text views are made (the first ones of the page). The engine's document is bounded too (nodes, text,
// table spans and grids; see HtmlDocumentLimits.h). A page cut by any limit says so at its end: a note,
// kTruncationNote, below the document.
//
// Pictures: each <img> and CSS background address (http/https/other, as the page gives it, resolved) is
// asked of the provider once; the provider answers on the main thread, at once or later, with the bytes
// (decoded here; PNG and JPEG) or a decoded picture, or with nothing. The page is laid out again as
// pictures arrive. Answers for an earlier page, or after the view is gone, are dropped.
//
// Drawing: the page drawn at a place and scale is kept as a picture (over the view's opaque background) and
// copied while nothing in it changes (a load, a layout, a picture arriving changes it); the first frame at
// a new place draws the page as usual, the second keeps it. The copy is pixel for pixel what drawing the
// page gives; where that could not hold (a turned or unaligned user space, a clip that is not one
// rectangle of whole pixels, a see-through background, a recorder noting texts) the page is drawn as usual.
// The page's view covers its bounds (with the kept page, or with this view's background laid under the
// page first), so the renderer leaves the fills under it out (Renderer::setCoversOwnBounds).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/HtmlDocumentLimits.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ui {

class HtmlView;

class HtmlViewDelegate {
public:
    virtual ~HtmlViewDelegate() = default;
    // A link was tapped; `url` is absolute when the page's address is.
    virtual void htmlViewDidActivateLink(HtmlView& view, const std::string& url) = 0;
};

// A provider's answer: bytes of a picture file, or a decoded picture, or neither (no picture).
struct HtmlImageData {
    std::string bytes;
    ImagePtr image;
};
using HtmlImageReply = std::function<void(HtmlImageData)>;
using HtmlImageProvider = std::function<void(const std::string& url, HtmlImageReply reply)>;

// A link of the page, over the link's text (transparent; see above).
class HtmlLinkButton : public Button {
public:
    HtmlLinkButton(Rect frame, std::string url);
    const std::string& url() const { return url_; }
    void describe(std::ostream& out) const override;

private:
    std::string url_;
};

// A block of the page's plain text (transparent; see above).
class HtmlTextLabel : public Label {
public:
    explicit HtmlTextLabel(Rect frame);
};

class HtmlView : public ScrollView {
public:
    static constexpr double kMaxDocumentExtent = 100000;
    // Above this estimate of layout work (see layoutCost in HtmlView.cpp) a page is shown as its text.
    static constexpr double kMaxLayoutCost = 2e6;
    static constexpr size_t kMaxAccessibilityViews = 400;
    // Shown below a page that the limits cut.
    static constexpr const char* kTruncationNote = "页面过长，已截断";
    static constexpr double kTruncationNoteHeight = 36;

    // One element of the laid-out page, in document coordinates (points).
    struct ElementBox {
        std::string tag;
        std::string id;
        Rect rect; // the border box
    };
    struct Link {
        std::string url; // resolved
        std::string text;
        std::vector<Rect> rects;
    };

    explicit HtmlView(Rect frame = {});
    ~HtmlView() override;

    // Replaces the page. `pageURL` is what links and pictures resolve against.
    void loadHTML(std::string_view html, const std::string& pageURL);
    // An empty page.
    void clear();

    const std::string& title() const { return title_; }
    const std::string& pageURL() const { return pageURL_; }
    // Parts of the page were left out by the limits (see above).
    bool wasTruncated() const { return truncated_; }
    // The limits of the engine's document for the next loadHTML (the standard ones unless set).
    void setDocumentLimits(const HtmlDocumentLimits& limits) { documentLimits_ = limits; }
    // What the engine holds for the page shown and what the limits took out of it.
    const HtmlDocumentCounts& documentCounts() const { return documentCounts_; }
    // The note below a cut page (nullptr while the page is whole).
    const std::shared_ptr<Label>& truncationNote() const { return truncationNote_; }
    // The page's visible text: its blocks in document order, one a line.
    std::string text() const;
    const std::vector<Link>& links() const { return links_; }
    // Border boxes of the elements with this tag name (lower case), in document order.
    std::vector<ElementBox> elementBoxes(const std::string& tag) const;
    // The link at a point of the document, if any.
    std::optional<std::string> linkAt(Point documentPoint) const;
    // Follows a link as a tap on it does (tests and the command mode): false when the page has no link
    // with exactly this text.
    bool activateLinkWithText(const std::string& text);
    // The first link whose element has this class, activated as a tap; false when there is none.
    bool activateLinkWithClass(const std::string& className);
    Size documentSize() const { return documentSize_; }
    // Pictures asked of the provider and not answered yet.
    size_t pendingPictureCount() const;
    const ViewPtr& documentView() const { return documentView_; }

    void setDelegate(std::weak_ptr<HtmlViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setImageProvider(HtmlImageProvider provider) { imageProvider_ = std::move(provider); }

    // `reference` resolved against `base` (an absolute http(s) address): absolute addresses as they are,
    // "//host/x", "/x", "?q", "#f" and relative paths with "." and ".." segments.
    static std::string resolveURL(const std::string& base, const std::string& reference);

    void layoutSubviews() override;
    void describe(std::ostream& out) const override;

    // Whether drawn pages are kept and copied (on by default, off with STORYAPP_KEPT_PAGES=0 in the
    // environment; off draws the page on every frame, as a reference), and how often a page was drawn into
    // its kept picture and copied from it on this thread.
    static void setKeepsDrawnPage(bool keeps);
    struct KeptPageCounts {
        long drawn = 0;
        long copied = 0;
    };
    static KeptPageCounts keptPageCounts();

private:
    struct Document;
    struct KeptPage;
    class DocumentView;
    friend class DocumentView;

    void relayout();
    void placeTruncationNote();
    void rebuildOverlay();
    void requestPictures();
    void pictureArrived(uint64_t generation, const std::string& url, HtmlImageData data);
    void activate(const std::string& href);
    // `underFill`: this view's background is laid over these bounds of the page's view first.
    void drawDocument(cairo_t* cr, const Rect* underFill = nullptr) const;
    // Draws the page from its kept picture (making it when the same place was drawn the frame before);
    // false when it must be drawn as usual (see above).
    bool drawKeptPage(cairo_t* cr) const;
    // Whether the page's view can promise the renderer to cover its bounds (see DocumentView::draw); a true
    // answer binds its next drawing.
    bool promisesToCoverDocumentBounds();

    std::unique_ptr<Document> document_;
    mutable std::unique_ptr<KeptPage> keptPage_;
    uint64_t pageDrawing_ = 0;          // counts changes of the page's drawing
    bool coversDocumentBounds_ = false; // promised to the renderer for the page view's next drawing
    std::shared_ptr<View> documentView_;
    std::shared_ptr<Label> truncationNote_;
    HtmlDocumentLimits documentLimits_;
    HtmlDocumentCounts documentCounts_;
    std::weak_ptr<HtmlViewDelegate> delegate_;
    HtmlImageProvider imageProvider_;
    std::string pageURL_;
    std::string title_;
    bool truncated_ = false;
    uint64_t generation_ = 0;
    double laidOutWidth_ = -1;
    Size documentSize_;
    std::vector<Link> links_;
    std::vector<std::string> textBlocks_;
};

} // namespace ui
