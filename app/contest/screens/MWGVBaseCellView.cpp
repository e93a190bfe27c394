/*
 * Fills and lays out the picture tiles of ranking towers, and saves blending work for the shaded
 * strip over a tile's picture. An entry goes through setData() to refresh(), which sets picture
 * and texts before the labels are measured. When a tile is drawn, it may arrange that the
 * picture's copy skips the pixels under the strip; the strip's own draw, which comes later, then
 * puts a ready mix of both there. The mixes sit in a small cache per thread, and where a condition
 * for them fails the strip is simply drawn over the picture.
 */
#include "app/contest/screens/MWGVBaseCellView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/PixelBlit.h"
#include "platform/ui/Renderer.h"

namespace {

constexpr int32_t kSecondsPerYear = 31536000;

std::shared_ptr<ui::Label> stripLabel(ui::Rect frame, ui::Font font) {
    auto label = ui::make<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(font);
    return label;
}

std::string textOf(const std::optional<std::string>& text) {
    return text.value_or("");
}

std::shared_ptr<MWGVMetaData> metaOf(const std::shared_ptr<MWParticipatedData>& data) {
    return std::dynamic_pointer_cast<MWGVMetaData>(data);
}

} // namespace

// ---- The strip over a tile's picture ----

namespace strip_composing {

// Switch, counts and cache exist once for each thread, so setComposesOverPicture() and counts()
// concern the calling thread alone.
thread_local bool composesOverPicture = true;
thread_local MWGVStripShadowView::Counts stripCounts;

// A strip laid over the part of a picture at (x, y) pixels. Made on the second time a pair is asked for,
// so that a picture shown once costs no more than laying the strip over the frame.
struct ComposedStrip {
    // Weak, so the cache does not keep the source images alive. The composed image is held
    // strongly and goes when composedStrip() finds a source expired or needs the place.
    std::weak_ptr<const ui::Image> picture;
    std::weak_ptr<const ui::Image> strip;
    int x = 0, y = 0;
    ui::ImagePtr composed; // null until asked for again
    bool failed = false;
};

constexpr size_t kKeptStrips = 24;

// Newest last.
std::vector<std::unique_ptr<ComposedStrip>>& keptStrips() {
    thread_local std::vector<std::unique_ptr<ComposedStrip>> kept;
    return kept;
}

// Returns an image of the strip's pixel size: the picture's part from (x, y) with the strip
// blended over it. The caller must have checked that this part lies wholly inside the picture and
// that both surfaces are ARGB32, as rows are read directly at 4 bytes a pixel.
ui::ImagePtr compose(const ui::Image& picture, const ui::Image& strip, int x, int y) {
    const int w = strip.pixelWidth(), h = strip.pixelHeight();
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    cairo_surface_flush(picture.surface());
    cairo_surface_flush(strip.surface());
    const unsigned char* under = cairo_image_surface_get_data(picture.surface());
    const int underStride = cairo_image_surface_get_stride(picture.surface());
    const unsigned char* over = cairo_image_surface_get_data(strip.surface());
    const int overStride = cairo_image_surface_get_stride(strip.surface());
    unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int row = 0; row < h; ++row) {
        auto* d = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(row) * stride);
        std::memcpy(d, under + static_cast<ptrdiff_t>(y + row) * underStride + static_cast<ptrdiff_t>(x) * 4,
                    static_cast<size_t>(w) * 4);
        ui::pixelblit::blendOver(
            d, reinterpret_cast<const uint32_t*>(over + static_cast<ptrdiff_t>(row) * overStride), w);
    }
    cairo_surface_mark_dirty(out);
    auto image = std::make_shared<const ui::Image>(out, strip.scale());
    cairo_surface_destroy(out);
    return image;
}

// The composed strip for the pair, or null (the first time, or when it cannot be made). `makes`: false only
// looks for one already made.
ui::ImagePtr composedStrip(const ui::ImagePtr& picture, const ui::ImagePtr& strip, int x, int y, bool makes) {
    // The first drawing of a pair only records it and returns null, the second composes, and later
    // ones reuse the result. Entries whose picture or strip is gone are removed before the search.
    auto& kept = keptStrips();
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [](const auto& k) { return k->picture.expired() || k->strip.expired(); }),
               kept.end());
    for (size_t i = 0; i < kept.size(); ++i) {
        ComposedStrip& k = *kept[i];
        if (k.picture.lock() == picture && k.strip.lock() == strip && k.x == x && k.y == y) {
            if (!makes) {
                return k.composed;
            }
            if (!k.composed && !k.failed) {
                k.composed = compose(*picture, *strip, x, y);
                k.failed = !k.composed;
                stripCounts.made += k.composed ? 1 : 0;
            }
            // The newest last.
            std::rotate(kept.begin() + static_cast<ptrdiff_t>(i),
                        kept.begin() + static_cast<ptrdiff_t>(i) + 1, kept.end());
            return kept.back()->composed;
        }
    }
    if (!makes) {
        return nullptr;
    }
    // Evicts the front, the pair drawn longest ago, since each drawing moves its pair to the back.
    // Lookups without `makes` do not count as drawing.
    if (kept.size() >= kKeptStrips) {
        kept.erase(kept.begin());
    }
    auto k = std::make_unique<ComposedStrip>();
    k->picture = picture;
    k->strip = strip;
    k->x = x;
    k->y = y;
    kept.push_back(std::move(k));
    return nullptr;
}

// Nothing of `view`'s own is drawn over or round what lies under it, in the same picture: no group, turn,
// animation, fill, border or layer shadow.
bool drawsStraight(const ui::View& view) {
    const ui::Layer& layer = view.layer();
    return !view.isHidden() && view.presentationAlpha() >= 1.0 && !layer.mask() && !layer.preservesDepth() &&
           view.presentationTransform().isIdentity() && !view.hasRunningAnimations() &&
           (layer.shadowOpacity() <= 0 || layer.shadowColor().isClear()) &&
           (layer.borderWidth() <= 0 || layer.borderColor().isClear());
}

// Every subview of `parent` drawn between `from` and `to` (both subviews, `from` first) is hidden, and the
// subviews are drawn in their order (no depth sorting).
bool nothingBetween(const ui::View& parent, const ui::View* from, const ui::View* to) {
    const auto& subs = parent.subviews();
    // A null `from` means from the start of the list. If `to` comes before `from`, or is no
    // subview, the result is false. With the subviews picture, cover and bar, picture to cover
    // passes; a visible view added between them would fail it.
    bool inside = from == nullptr, reached = false;
    for (const auto& sub : subs) {
        if (sub->layer().zPosition() != subs.front()->layer().zPosition()) return false;
        if (sub.get() == to) {
            reached = inside;
            break;
        }
        if (sub.get() == from) {
            inside = true;
            continue;
        }
        if (inside && !sub->isHidden()) return false;
    }
    return reached;
}

// Where `r` (user space of `cr`) lands in device pixels, when that is whole pixels.
bool devicePixels(cairo_t* cr, const ui::Rect& r, long& x, long& y, long& w, long& h) {
    // Two opposite corners suffice because planComposed() has already refused rotation and shear.
    // At scale 2 the rect (0, 40.5, 82, 40) gives x 0, y 81, w 164, h 80, while a top of 40.25
    // lands on 80.5 and is refused. The limit of 1e7 keeps the casts in range.
    double x0 = r.x(), y0 = r.y(), x1 = r.maxX(), y1 = r.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    for (double v : {x0, y0, x1, y1}) {
        if (v != std::floor(v) || std::abs(v) > 1e7) return false;
    }
    x = static_cast<long>(x0);
    y = static_cast<long>(y0);
    w = static_cast<long>(x1 - x0);
    h = static_cast<long>(y1 - y0);
    return w > 0 && h > 0;
}

} // namespace strip_composing

void MWGVStripShadowView::setComposesOverPicture(bool composes) {
    strip_composing::composesOverPicture = composes;
}

MWGVStripShadowView::Counts MWGVStripShadowView::counts() {
    return strip_composing::stripCounts;
}

void MWGVStripShadowView::draw(cairo_t* cr, const ui::Rect& rect) const {
    // The picture's copy left the pixels under the strip out (see leaveOutUnder): the composed strip goes
    // there whatever else has changed.
    const ui::ImagePtr leftOut = std::move(leftOutFor_);
    leftOutFor_.reset();
    // The copy has a hole under the strip, and only the composed image fills it; the bare strip
    // would lie over missing picture. takeLeftOut() stands first so that it is called even when
    // there is no note.
    if (ui::pixelblit::takeLeftOut() && leftOut) {
        leftOut->drawInRect(cr, ui::contentRect(contentMode(), leftOut->size(), bounds()));
        ++strip_composing::stripCounts.copied;
        ++strip_composing::stripCounts.overLeftOut;
        return;
    }
    Plan plan;
    // The origin is zero because cr is in this view's bounds space. This call, not the one in
    // leaveOutUnder(), makes composed strips.
    if (planComposed(cr, ui::Point{0, 0}, true, plan)) {
        plan.composed->drawInRect(cr, plan.stripRect);
        ++strip_composing::stripCounts.copied;
        return;
    }
    ui::ImageView::draw(cr, rect);
}

void MWGVStripShadowView::leaveOutUnder(cairo_t* cr, const ui::View& tile) const {
    // A note may remain from a frame in which the strip was not drawn. It is cleared before the
    // early returns below, which would otherwise leave it standing.
    leftOutFor_.reset();
    ui::pixelblit::takeLeftOut();
    const ui::ViewPtr cover = superview();
    if (!cover || cover->superview().get() != &tile) {
        return;
    }
    // This view's bounds origin in the tile's bounds space.
    const ui::Point origin{frame().x() - bounds().x() + cover->frame().x() - cover->bounds().x(),
                           frame().y() - bounds().y() + cover->frame().y() - cover->bounds().y()};
    Plan plan;
    // Only looks for a strip already composed. If it recorded the pair too, this call and the
    // strip's draw in the same frame would count as first and second time, and a picture shown
    // once would be composed. For a cover at y = 60 with the strip at its top the origin is (0,
    // 60).
    if (!planComposed(cr, origin, false, plan)) {
        return;
    }
    // The plan is in cairo device pixels, but the copy works on the target surface, which in a
    // group can have an offset: y = 60 with an offset of -30 is surface row 30. A fractional
    // offset gives no whole pixels.
    cairo_surface_t* target = cairo_get_group_target(cr);
    double offsetX = 0, offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (offsetX != std::floor(offsetX) || offsetY != std::floor(offsetY)) {
        return;
    }
    ui::pixelblit::leaveOutOfNextCopy(target, plan.under->surface(), plan.x + static_cast<long>(offsetX),
                                      plan.y + static_cast<long>(offsetY), plan.width, plan.height);
    leftOutFor_ = plan.composed;
}

// Decides whether a ready mix can stand in for drawing the picture and then the strip. `origin` is
// where this view's bounds origin lies in the user space of `cr`. On false the plan must not be
// used and the strip is drawn the ordinary way.
bool MWGVStripShadowView::planComposed(cairo_t* cr, ui::Point origin, bool makes, Plan& plan) const {
    using namespace strip_composing;
    if (!composesOverPicture) {
        return false;
    }
    const ui::ImagePtr strip = currentImage();
    auto picture = picture_.lock();
    const ui::ViewPtr cover = superview();
    const ui::ViewPtr tile = cover ? cover->superview() : nullptr;
    if (!strip || strip->isResizable() || !picture || !tile || picture->superview() != tile) {
        return false;
    }
    const ui::ImagePtr under = picture->currentImage();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The picture drawn just before, straight, at its own size, by a class that draws nothing over it; the
    // strip's superview and the strip itself draw nothing under the strip.
    if (!under || under->isResizable() || !under->isOpaque() || picture->isAnimating() ||
        !drawsStraight(*picture) || !drawsStraight(*cover) || !drawsStraight(*this) ||
        !picture->subviews().empty() || picture->layer().cornerRadius() > 0 || picture->isHighlighted() ||
        !cover->backgroundColor().isClear() || !backgroundColor().isClear() ||
        !nothingBetween(*tile, nullptr, picture.get()) ||
        !nothingBetween(*tile, picture.get(), cover.get()) || !nothingBetween(*cover, nullptr, this) ||
        m.xy != 0 || m.yx != 0 || cairo_image_surface_get_format(under->surface()) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(strip->surface()) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    // A visible border would be missing from the composed image, so this class passes only without
    // one. A picture view not derived from it must be exactly a ui::ImageView.
    if (auto* bordered = dynamic_cast<const MWActivityNetImageView*>(picture.get())) {
        const MWBorderShape& border = bordered->shapeLayer();
        if (border.lineWidth > 0 && border.strokeColor.alpha() > 0) {
            return false;
        }
    } else if (const ui::ImageView& plain = *picture; typeid(plain) != typeid(ui::ImageView)) {
        return false; // a class that might draw more over its picture
    }
    // The picture's place in this view's bounds space, through the tile, then in the user space of `cr`.
    const ui::Rect inPicture = ui::contentRect(picture->contentMode(), under->size(), picture->bounds());
    // Goes from the picture's bounds up to the tile, then down through cover and strip. With the
    // picture at y = 0 and the cover at 80, draw() sees picture and strip at -80 and 0,
    // leaveOutUnder() at 0 and 80. The difference is 80 both times, so both find the same cache
    // entry.
    const ui::Point shift{-picture->bounds().x() + picture->frame().x() - cover->frame().x() +
                              cover->bounds().x() - frame().x() + bounds().x() + origin.x,
                          -picture->bounds().y() + picture->frame().y() - cover->frame().y() +
                              cover->bounds().y() - frame().y() + bounds().y() + origin.y};
    const ui::Rect pictureHere = inPicture.offsetBy(shift.x, shift.y);
    const ui::Rect boundsHere = picture->bounds().offsetBy(shift.x, shift.y);
    const ui::Rect stripRect = ui::contentRect(contentMode(), strip->size(), bounds());
    long px = 0, py = 0, pw = 0, ph = 0, sx = 0, sy = 0, sw = 0, sh = 0, bx = 0, by = 0, bw = 0, bh = 0;
    // Each image must land on exactly as many device pixels as it has, since composing copies
    // without scaling: an 82-point picture at scale 2 must be 164 pixels wide.
    if (!devicePixels(cr, pictureHere, px, py, pw, ph) ||
        !devicePixels(cr, stripRect.offsetBy(origin.x, origin.y), sx, sy, sw, sh) ||
        !devicePixels(cr, boundsHere, bx, by, bw, bh) || pw != under->pixelWidth() ||
        ph != under->pixelHeight() || sw != strip->pixelWidth() || sh != strip->pixelHeight()) {
        return false;
    }
    // The strip wholly on the picture and inside the picture view (which may clip the picture to itself).
    if (sx < px || sy < py || sx + sw > px + pw || sy + sh > py + ph || sx < bx || sy < by ||
        sx + sw > bx + bw || sy + sh > by + bh) {
        return false;
    }
    plan.composed = composedStrip(under, strip, static_cast<int>(sx - px), static_cast<int>(sy - py), makes);
    if (!plan.composed) {
        return false;
    }
    plan.under = under;
    // In this view's own space, for draw(); x, y, width and height are device pixels with the
    // origin included, for leaveOutUnder().
    plan.stripRect = stripRect;
    plan.x = sx;
    plan.y = sy;
    plan.width = sw;
    plan.height = sh;
    return true;
}

MWGVBaseCellView::MWGVBaseCellView(ui::Rect frame) : ui::View(frame) {
    imageView_ = ui::make<MWActivityNetImageView>(ui::Rect(0, 0, frame.width(), frame.height()));
    imageView_->setUserInteractionEnabled(false);
    addSubview(imageView_);
}

// The same object again, or null on an empty tile, does nothing; when the entry's content has
// changed in place, call refresh().
void MWGVBaseCellView::setData(std::shared_ptr<MWParticipatedData> data) {
    if (data == data_) {
        return;
    }
    data_ = std::move(data);
    refresh();
}

// 99999 stays as it is, 100000 becomes "99999+" and -3 becomes "0".
std::string MWGVBaseCellView::praiseCountText(int32_t count) {
    if (count >= 100000) {
        return "99999+";
    }
    return std::to_string(std::max(count, 0));
}

// Takes seconds and cuts to whole years of 365 days: 94608000 gives "3岁", one second gives "0岁",
// and "12岁+" starts at 13 years. Zero gives an empty text, a negative value "0岁".
std::string MWGVBaseCellView::ageText(int32_t babyAge) {
    int32_t years = std::max(babyAge / kSecondsPerYear, 0);
    if (years > 12) {
        return "12岁+";
    }
    if (babyAge == 0) {
        return "";
    }
    return std::to_string(years) + "岁";
}

// Labels are optional, as the kinds of tile make different sets. Without an entry the old texts
// stay. The two layouts come last because they measure the texts just set.
void MWGVBaseCellView::refresh() {
    imageView_->setAnimationType(1);
    if (!data_) {
        return;
    }
    if (titleLabel_) {
        titleLabel_->setText(textOf(data_->recordName));
    }
    if (goodCountLabel_) {
        goodCountLabel_->setText(praiseCountText(data_->showPraiseCount()));
    }
    if (authorLabel_) {
        authorLabel_->setText(textOf(data_->author));
    }
    if (ageLabel_) {
        ageLabel_->setText(ageText(data_->babyAge));
    }
    reLayoutGoodCount();
    reLayoutAgeLabel();
}

void MWGVBaseCellView::sizeLabelRightAligned(ui::Label& label, double maxWidth, double maxHeight,
                                             double right) {
    ui::Size fit = label.sizeThatFits(ui::Size{maxWidth, maxHeight});
    double w = std::min(fit.width, maxWidth);
    double h = std::min(fit.height, maxHeight);
    ui::Rect old = label.frame();
    double parentWidth = label.superview() ? label.superview()->bounds().width() : bounds().width();
    // The right edge is fixed and the vertical middle kept, so repeated calls do not drift. In a
    // 164-point parent with right = 3 and a fit of 20 x 11, an old frame at y 4 with height 13
    // moves to x 141, y 5.
    label.setFrame(ui::Rect(parentWidth - right - w, old.y() + (old.height() - h) / 2, w, h));
}

// Works from right to left, each part ending where its right neighbour begins: a count at x = 141
// puts a 13-point icon at 128 when there is no text label. The font is set first because the width
// depends on it.
void MWGVBaseCellView::reLayoutGoodCount() {
    if (!goodCountLabel_) {
        return;
    }
    goodCountLabel_->setFont(ui::Font::boldSystem(11));
    sizeLabelRightAligned(*goodCountLabel_, 66, 13, 3);
    double left = goodCountLabel_->frame().x();
    if (goodTextLabel_) {
        ui::Rect f = goodTextLabel_->frame();
        goodTextLabel_->setFrame(ui::Rect(left - f.width(), f.y(), f.width(), f.height()));
        left = goodTextLabel_->frame().x();
    }
    if (goodIcon_) {
        ui::Rect f = goodIcon_->frame();
        goodIcon_->setFrame(ui::Rect(left - f.width(), f.y(), f.width(), f.height()));
    }
}

void MWGVBaseCellView::reLayoutAgeLabel() {
    if (ageLabel_) {
        sizeLabelRightAligned(*ageLabel_, 33, 11, 3);
    }
}

void MWGVBaseCellView::showPicture(const std::string& standInName, const std::optional<std::string>& url) {
    shownPictureName_ = standInName;
    imageView_->setDefaultImage(ui::Image::named(standInName));
    imageView_->setUrlPath(url.value_or(""));
    if (imageView_->urlPath().empty()) {
        // Keeps the name even when the bundle lacks the picture, so it draws as a placeholder.
        imageView_->setImageNamed(standInName);
    }
}

// ---- Recommended tower ----

void MWGVRecoRankBigCellView::initCoverView() {
    double w = bounds().width();
    double h = bounds().height();
    coverView_ = ui::make<ui::View>(ui::Rect(0, h - kCoverHeight, w, kCoverHeight));
    coverView_->setBackgroundColor(ui::Color(0, 0, 0, 0.5));
    descriptionLabel_ = stripLabel(ui::Rect(4, 0, w - 8, kCoverHeight), ui::Font::boldSystem(14));
    descriptionLabel_->setNumberOfLines(2);
    coverView_->addSubview(descriptionLabel_);
    coverView_->setHidden(true);
    addSubview(coverView_);
}

// Does not call the base refresh. An entry that is null or not MWGVMetaData leaves the tile as it
// was; recordID 0 shows the none picture and hides the cover.
void MWGVRecoRankBigCellView::refresh() {
    auto meta = metaOf(data_);
    if (!meta) {
        return;
    }
    if (meta->recordID != 0) {
        imageView_->setAnimationType(1);
        showPicture(defaultImageName_, meta->iconPicUrl);
        descriptionLabel_->setText(textOf(meta->summary));
        coverView_->setHidden(false);
    } else {
        showPicture(noneImageName_, std::nullopt);
        coverView_->setHidden(true);
    }
}

// ---- Hottest tower ----

void BGVHotBigCellView::initCoverView() {
    // The hottest tiles' drawing (the strip's note, see draw) and the strip's copy change no drawing state:
    // declared once on each thread that makes tiles (the renderer's declarations are per thread).
    thread_local const bool declared = [] {
        for (const std::type_info* drawing : {&typeid(BGVHotBigCellView), &typeid(BGVHotSmallCellView),
                                              &typeid(BGVHotCommonCellView), &typeid(MWGVStripShadowView)}) {
            ui::Renderer::setDrawingPutsBack(*drawing);
        }
        return true;
    }();
    (void)declared;
    double w = bounds().width();
    double h = bounds().height();
    coverView_ = ui::make<ui::View>(ui::Rect(0, h - kCoverHeight, w, kCoverHeight));
    coverView_->setBackgroundColor(ui::Color::clear());
    auto strip = ui::make<MWGVStripShadowView>(ui::Rect(0, 0, w, kCoverHeight));
    strip->setPictureView(imageView_);
    topShadow_ = strip;
    topShadow_->setImageNamed("gv_bottom_shadow");
    // Added before the icon and labels: they must lie over the strip, and planComposed() refuses a
    // strip with a visible sibling below it.
    coverView_->addSubview(topShadow_);
    rankIcon_ = ui::make<ui::ImageView>(ui::Rect(3, kCoverHeight - 34, 27, 34));
    coverView_->addSubview(rankIcon_);
    double left = 33;
    titleLabel_ = stripLabel(ui::Rect(left, 4, titleWidth() - 4, 16), ui::Font::boldSystem(13));
    coverView_->addSubview(titleLabel_);
    authorLabel_ = stripLabel(ui::Rect(left, 22, 66, 11), ui::Font::system(11));
    coverView_->addSubview(authorLabel_);
    ageLabel_ = stripLabel(ui::Rect(w - 36, 22, 33, 11), ui::Font::system(11));
    ageLabel_->setTextAlignment(ui::TextAlignment::Right);
    coverView_->addSubview(ageLabel_);
    coverView_->setHidden(true);
    // Must come straight after the picture, since a visible view between the two rules out
    // composing. The praise bar therefore goes in later.
    addSubview(coverView_);

    // The praise bar at the top right.
    goodView_ = ui::make<ui::View>(ui::Rect(0, 0, w, 20));
    goodView_->setBackgroundColor(ui::Color::clear());
    bottomShadow_ = ui::make<ui::ImageView>(ui::Rect(0, 0, w, 20));
    bottomShadow_->setImageNamed("gv_top_shadow");
    goodView_->addSubview(bottomShadow_);
    goodCountLabel_ = stripLabel(ui::Rect(w - 30, 4, 27, 13), ui::Font::boldSystem(11));
    goodView_->addSubview(goodCountLabel_);
    goodIcon_ = ui::make<ui::ImageView>(ui::Rect(w - 44, 4, 13, 13));
    goodIcon_->setImageNamed("gv_zan");
    goodView_->addSubview(goodIcon_);
    goodView_->setHidden(true);
    addSubview(goodView_);
}

void BGVHotBigCellView::draw(cairo_t* cr, const ui::Rect&) const {
    if (auto* strip = dynamic_cast<MWGVStripShadowView*>(topShadow_.get())) {
        strip->leaveOutUnder(cr, *this);
    }
}

std::optional<std::string> BGVHotBigCellView::imageURL() const {
    return data_ ? data_->basepicurl : std::nullopt;
}

std::optional<std::string> BGVHotSmallCellView::imageURL() const {
    return data_ ? data_->iconPicUrl : std::nullopt;
}

// Sizes the name to its text, at most 66 points, then cuts it where it meets the age. On a
// 100-point tile a 22-point age starts at 100 - 3 - 22 = 75, so a name at x = 33 has 75 - 2 - 33 =
// 40 points. Each call measures anew, so an earlier cut does not last.
void BGVHotBigCellView::reLayoutAuthorAndAgeLabel() {
    ui::Size fit = authorLabel_->sizeThatFits(ui::Size{66, 11});
    ui::Rect f = authorLabel_->frame();
    authorLabel_->setFrame(ui::Rect(f.x(), f.y(), std::min(fit.width, 66.0), 11));
    reLayoutAgeLabel();
    // On the narrow tiles a long name would run under the age: the name ends 2 points before the age.
    if (ageLabel_ && !ageLabel_->text().empty()) {
        const double room = ageLabel_->frame().x() - 2 - f.x();
        if (authorLabel_->frame().width() > room) {
            authorLabel_->setFrame(ui::Rect(f.x(), f.y(), std::max(0.0, room), 11));
        }
    }
}

void BGVHotBigCellView::refresh() {
    auto meta = metaOf(data_);
    if (meta) {
        if (meta->recordID != 0) {
            imageView_->setAnimationType(1);
            showPicture(defaultImageName_, imageURL());
            coverView_->setHidden(false);
        } else {
            showPicture(noneImageName_, std::nullopt);
            coverView_->setHidden(true);
        }
    }
    // The towers never show the praise count after a refresh: hidden first, its counter is laid out when
    // it is shown again.
    goodView_->setHidden(true);
    // Sets the texts that the name and age layout below measures, so it must run first.
    MWGVBaseCellView::refresh();
    if (meta && meta->recordID != 0) {
        reLayoutAuthorAndAgeLabel();
    }
}

void BGVHotBigCellView::reLayoutGoodCount() {
    if (goodView_ && goodView_->isHidden()) {
        goodCountLaidOut_ = false;
        return;
    }
    MWGVBaseCellView::reLayoutGoodCount();
    goodCountLaidOut_ = true;
}

void BGVHotBigCellView::setGoodViewHidden(bool hidden) {
    // Shown before the layout, as reLayoutGoodCount() returns early while the bar is hidden.
    // goodCountLaidOut_ spares a second layout when nothing was refreshed in between.
    goodView_->setHidden(hidden);
    if (!hidden && !goodCountLaidOut_) {
        reLayoutGoodCount();
    }
}

void BGVHotCommonCellView::initCoverView() {
    BGVHotSmallCellView::initCoverView();
    // Without the rank icon, title and name move from x = 33 to 3. The base call must come first:
    // it makes the views changed here.
    rankIcon_->setHidden(true);
    titleLabel_->setFrame(ui::Rect(3, 4, titleWidth(), 16));
    ui::Rect a = authorLabel_->frame();
    authorLabel_->setFrame(ui::Rect(3, a.y(), a.width(), a.height()));
}

// BGVHotBigCellView::refresh() hides the bar whatever showGoodView_ says, so the bar stays visible
// only when this is called after it.
void BGVHotCommonCellView::setShowGoodView(bool show) {
    showGoodView_ = show;
    setGoodViewHidden(!show);
}
