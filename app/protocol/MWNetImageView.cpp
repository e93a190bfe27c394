/*
 * Loads the picture of an address into a view. setUrlPath() empties the view and calls reload(),
 * which looks in the memory cache, then in bundle or documents files, and otherwise sends a
 * request. The request reports back through the requestDid... methods, which let go of it, run the
 * view's own hooks and tell the delegate. Request, delegate, spinner and notification tokens sit
 * in more_, a side record made on first need, so code that reads it must cope with its absence.
 * The remaining helpers decode replies into the shared cache and build picture addresses and disk
 * names.
 */
#include "app/protocol/MWNetImageView.h"

#include <algorithm>
#include <vector>

#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/core/ThreadChecker.h"

namespace {

// Null passes through, and a picture the effect cannot process comes back unblurred rather than
// being lost.
ui::ImagePtr blurred(const ui::ImagePtr& image) {
    if (!image) {
        return image;
    }
    auto result = MWImageEffects::applyMyBlurEffectAtFrame(image, MWNetImageView::blurFrame());
    return result ? result : image;
}

} // namespace

// ---- MWURLImageResponse ----

core::Status MWURLImageResponse::processResponse(const std::shared_ptr<net::ImageRequest>& request,
                                                 const net::ImageResponseData& data) {
    // The pointer form of any_cast gives null instead of throwing when data.image holds something
    // else. A picture that is ready is taken as it is, without being stored here.
    if (auto p = std::any_cast<ui::ImagePtr>(&data.image)) {
        image_ = *p;
        return {};
    }
    // A reply with neither picture nor bytes counts as success and leaves image_ as it was.
    if (!data.bytes) {
        return {};
    }
    // Decoded when first drawn: a picture laid out out of sight (a banner's later pages) costs no decoding.
    auto decoded = ui::Image::fromDataDecodedOnUse(
        std::vector<uint8_t>(data.bytes->begin(), data.bytes->end()), data.scale);
    if (!decoded) {
        return core::Error{net::kImageErrorDomain, net::kInvalidImageError, "the reply is not a picture"};
    }
    image_ = decoded.value();
    if (!request->respondedFromCache()) {
        // The cost is the decoded size at four bytes a pixel, even though decoding comes later:
        // 100 by 50 pixels cost 20,000. The cast stands before the multiplication so that the
        // product is worked out in size_t.
        size_t cost = static_cast<size_t>(image_->pixelWidth()) * image_->pixelHeight() * 4;
        MWNetImageView::sharedImageCache()->storeImage<ui::Image>(image_, request->urlPath(), cost);
    }
    return {};
}

// ---- MWNetImageView ----

std::shared_ptr<net::ImageCache> MWNetImageView::sharedImageCache() {
    // The shared cache is fetched anew and checked on each call, so one that has no decoder yet is
    // set up here before anyone uses it.
    auto cache = net::ImageCache::shared();
    // hasDecoder() takes no lock; the folder goes in first, so a cache seen with its decoder has both.
    if (!cache->hasDecoder()) {
        cache->setDiskFolderProvider([] { return MWUtilityClass::getImageCacheFolderPath(); });
        cache->setDecoder(
            [](const std::string& bytes, double scale) -> std::optional<net::ImageCache::Decoded> {
                auto decoded =
                    ui::Image::fromDataDecodedOnUse(std::vector<uint8_t>(bytes.begin(), bytes.end()), scale);
                if (!decoded) {
                    return std::nullopt;
                }
                ui::ImagePtr image = decoded.value();
                size_t cost = static_cast<size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
                return net::ImageCache::Decoded{std::any(image), cost};
            });
    }
    return cache;
}

ui::ImagePtr MWNetImageView::cachedBundleImage(const std::string& url) {
    auto cache = sharedImageCache();
    auto image = cache->imageForURL<ui::Image>(url);
    // The second look-up relies on hasImageForURL(url, true) having brought the file's picture
    // into the memory cache.
    if (!image && cache->hasImageForURL(url, true)) {
        image = cache->imageForURL<ui::Image>(url);
    }
    return image;
}

// Hands out one picture object per address and keeps it for the life of the process, even if the
// memory cache lets it go. The list has no lock, hence the main thread check.
ui::ImagePtr MWNetImageView::sharedBundleImage(const std::string& url) {
    STORYAPP_DCHECK_MAIN_THREAD();
    struct Shared {
        std::string url;
        std::weak_ptr<net::ImageCache> cache;
        ui::ImagePtr image;
    };
    static auto* shared = new std::vector<Shared>();
    auto cache = net::ImageCache::shared();
    auto found = std::find_if(shared->begin(), shared->end(), [&](const Shared& s) { return s.url == url; });
    // An entry is reused if it holds a picture and belongs to the present cache. A look-up that
    // found nothing is therefore tried again, and so is one made with a cache since replaced.
    if (found != shared->end() && found->image && found->cache.lock() == cache) {
        return found->image;
    }
    auto image = cachedBundleImage(url);
    if (found == shared->end()) {
        // Inserting may move the vector's storage, so the iterator is taken from insert().
        found = shared->insert(shared->end(), Shared{url, {}, nullptr});
    }
    found->cache = cache;
    found->image = image;
    return image;
}

MWNetImageView::MWNetImageView(ui::Rect frame) : MWImageView(frame), defaultFrame_(frame) {}

// The reference points into more_, so it changes when the held request is dropped. Copy the
// pointer first if the request must outlive that, as stopLoading() does.
const std::shared_ptr<MWMowloImageRequest>& MWNetImageView::request() const {
    static const std::shared_ptr<MWMowloImageRequest> none;
    return more_ ? more_->request : none;
}

// Creating the record also ends the shortcut in reload() for views without one.
MWNetImageView::More& MWNetImageView::more() {
    if (!more_) {
        more_ = std::make_unique<More>();
    }
    return *more_;
}

const std::string& MWNetImageView::suffix() const {
    static const std::string none;
    return more_ ? more_->suffix : none;
}

// A view that stops loading when its controller's view goes away and reloads when it comes back.
// The observers are added here rather than in the constructor because a weak reference needs the
// shared pointer to exist first; being weak, they do not keep the view alive.
std::shared_ptr<MWNetImageView> MWNetImageView::createFromNib(ui::Rect frame) {
    auto view = std::make_shared<MWNetImageView>(frame);
    view->needAnimation_ = false;
    std::weak_ptr<MWNetImageView> weak = view;
    auto& center = core::NotificationCenter::defaultCenter();
    view->more().disappearToken =
        center.addObserver(kMWViewWillDisappearNotification, [weak](const core::Notification& n) {
            if (auto v = weak.lock()) {
                v->viewDisappear(n);
            }
        });
    view->more().appearToken =
        center.addObserver(kMWViewWillAppearNotification, [weak](const core::Notification& n) {
            if (auto v = weak.lock()) {
                v->viewAppear(n);
            }
        });
    return view;
}

MWNetImageView::~MWNetImageView() {
    if (more_) {
        more_->appearToken.reset();
        more_->disappearToken.reset();
    }
    if (!more_) {
        return;
    }
    more_->delegate.reset();
    if (more_->request) {
        // The delegate is cleared before cancel(), so that cancelling cannot report to a view that
        // is already being destroyed.
        auto request = std::move(more_->request);
        request->setDelegate({});
        request->cancel();
    }
}

std::shared_ptr<MWNetImageView> MWNetImageView::self() {
    return std::static_pointer_cast<MWNetImageView>(shared_from_this());
}

void MWNetImageView::viewAppear(const core::Notification& n) {
    auto controller = n.userObjectAs<std::shared_ptr<ui::ViewController>>();
    auto mine = viewController();
    // Notifications of other controllers are ignored, as are those that arrive while this view
    // belongs to none.
    if (controller && mine && *controller == mine) {
        reload();
    }
}

void MWNetImageView::viewDisappear(const core::Notification& n) {
    auto controller = n.userObjectAs<std::shared_ptr<ui::ViewController>>();
    auto mine = viewController();
    if (controller && mine && *controller == mine) {
        stopLoading();
    }
}

// An assigned controller wins; otherwise the nearest ancestor that has one supplies it. Null when
// neither exists.
std::shared_ptr<ui::ViewController> MWNetImageView::viewController() const {
    if (more_) {
        if (auto c = more_->viewController.lock()) {
            return c;
        }
    }
    for (auto view = superview(); view; view = view->superview()) {
        // The qualified name asks ui::View's own version, so an ancestor of this class does not
        // start a walk of its own.
        if (auto c = view->ui::View::viewController()) {
            return c;
        }
    }
    return nullptr;
}

void MWNetImageView::setUrlPath(std::string path) {
    // The same address is loaded again if no picture shows. A default picture counts as a picture
    // here, so with one showing the call does nothing.
    if (image() && path == urlPath_) {
        return;
    }
    // Must come before reload(), which would return early while the old address's request is still
    // held.
    unsetImage();
    urlPath_ = std::move(path);
    if (!urlPath_.empty()) {
        reload();
    } else if (defaultImage_) {
        setImage(defaultImage_);
    }
}

void MWNetImageView::setDefaultImage(ui::ImagePtr image) {
    defaultImage_ = std::move(image);
    // With an address set, the new default waits for a later reload() that finds nothing else to
    // show.
    if (urlPath_.empty()) {
        setImage(defaultImage_);
    }
}

void MWNetImageView::setAutoDisplayActivityIndicator(bool v) {
    autoDisplayActivityIndicator_ = v;
    if (v) {
        addSubview(activityIndicatorView());
    } else if (more_ && more_->activityIndicatorView) {
        more_->activityIndicatorView->removeFromSuperview();
        more_->activityIndicatorView.reset();
    }
}

std::shared_ptr<ui::ActivityIndicatorView> MWNetImageView::activityIndicatorView() {
    auto& spinner = more().activityIndicatorView;
    if (!spinner) {
        spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::White);
        // Centred once, from the bounds at the time the spinner is made.
        spinner->setCenter({bounds().width() / 2, bounds().height() / 2});
    }
    return spinner;
}

void MWNetImageView::setSendRequestOnClick(bool v) {
    // Touch handling is changed along with the flag and not on a repeated call, so a caller's own
    // setting survives that.
    if (v != sendRequestOnClick_) {
        sendRequestOnClick_ = v;
        setUserInteractionEnabled(v);
    }
}

void MWNetImageView::reload() {
    if (request() || urlPath_.empty()) {
        return;
    }
    auto cache = sharedImageCache();
    if (auto image = cache->imageForURL<ui::Image>(urlPath_)) {
        // The cache holds the picture unblurred, so the blur is applied again each time it is
        // taken from there.
        if (blur_) {
            image = blurred(image);
        }
        setBackgroundColor(ui::Color::clear());
        if (!more_) {
            // No delegate to tell (the many rows of a list): the view takes the picture over.
            setImage(std::move(image));
            return;
        }
        setImage(image);
        tell([&](MWNetImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, image); });
        return;
    }
    // Such files are read directly, without a request. The delegate is told with a null picture,
    // so it has to take the picture from the view.
    if (net::ImageCache::isBundleURL(urlPath_) || net::ImageCache::isDocumentsURL(urlPath_)) {
        if (cache->hasImageForURL(urlPath_, true)) {
            setImage(cache->imageForURL<ui::Image>(urlPath_));
            tell([&](MWNetImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, nullptr); });
        }
        return;
    }
    bool sent = false;
    if (!sendRequestOnClick_) {
        sent = sendRequest();
    }
    if (!sent && defaultImage_ && !image()) {
        setImage(defaultImage_);
    }
}

// The request is not held yet when this returns: requestDidStartLoad() stores it. The delegate
// sees it before it is sent and can still change it.
bool MWNetImageView::sendRequest() {
    auto request = std::make_shared<MWMowloImageRequest>(urlPath_);
    request->setDelegate(std::static_pointer_cast<net::ImageRequestDelegate>(self()));
    request->setCachePolicy(net::ImageCachePolicyMemory | net::ImageCachePolicyDisk);
    request->setResponse(std::make_shared<MWURLImageResponse>());
    request->setSuffix(suffix());
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewWillSendARequest(*this, request); });
    // Called for its side effect: the cache needs its folder and decoder before the request uses
    // it.
    sharedImageCache();
    return request->send();
}

void MWNetImageView::stopLoading() {
    if (auto request = this->request()) {
        // The local copy keeps the request alive through cancel(), whose report may already drop
        // the held one.
        request->cancel();
        // A request the queue no longer knows reports nothing: let go of it all the same.
        dropHeldRequest();
    }
}

void MWNetImageView::unsetImage() {
    layer().removeAllAnimations();
    // Goes to the record directly, because activityIndicatorView() would create a spinner just to
    // stop it.
    if (more_ && more_->activityIndicatorView) {
        more_->activityIndicatorView->stopAnimating();
    }
    stopLoading();
    setImage(nullptr);
}

// In tap mode the touch counts as handled even when it starts nothing: outside the bounds, during
// a load or after one.
bool MWNetImageView::handleTap(const ui::Touch& touch) {
    if (!sendRequestOnClick_) {
        return MWImageView::handleTap(touch);
    }
    if (!isLoading() && !isLoaded() && bounds().contains(touch.locationIn(*this))) {
        sendRequest();
    }
    return true;
}

void MWNetImageView::requestDidStartLoad(const std::shared_ptr<net::ImageRequest>& request) {
    more().request = std::dynamic_pointer_cast<MWMowloImageRequest>(request);
    imageViewDidStartLoad();
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewDidStartLoad(*this); });
}

void MWNetImageView::requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) {
    if (const auto& held = this->request(); held && held != request) {
        return;
    }
    isFinish_ = true;
    dropHeldRequest();
    auto response = std::dynamic_pointer_cast<MWURLImageResponse>(request->response());
    ui::ImagePtr picture = response ? response->image() : nullptr;
    if (blur_) {
        picture = blurred(picture);
    }
    // A view outside any superview has no place for the fade's cover, and a cached picture needs
    // no fade.
    if (!superview() || request->respondedFromCache()) {
        showAtOnce(picture);
    } else if (needAnimation_) {
        crossFadeTo(picture, 0.5, true);
    } else {
        setImage(picture);
        imageViewDidLoadImage(picture);
        // Here didLoadImage is told before finishShowImage; showAtOnce() and crossFadeTo() tell
        // them the other way round.
        tell([&](MWNetImageViewDelegate& d) { d.netImageViewDidLoadImage(*this, picture); });
        tell([&](MWNetImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, picture); });
    }
}

// The common end of failed and cancelled loads; an empty error stands for a cancelled one.
void MWNetImageView::dropRequest(const std::optional<core::Error>& error) {
    dropHeldRequest();
    imageViewDidFailLoadWithError(error);
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewDidFailLoadWithError(*this, error); });
}

void MWNetImageView::requestDidFailLoadWithError(const std::shared_ptr<net::ImageRequest>&,
                                                 const core::Error& error) {
    dropRequest(error);
}

void MWNetImageView::requestDidCancelLoad(const std::shared_ptr<net::ImageRequest>&) {
    dropRequest(std::nullopt);
}

void MWNetImageView::imageViewDidStartLoad() {
    if (autoDisplayActivityIndicator_) {
        activityIndicatorView()->startAnimating();
    }
}

void MWNetImageView::imageViewDidLoadImage(const ui::ImagePtr&) {
    // No border once a picture shows (a width of 0: a negative line width has no meaning when drawing).
    layer().setBorderWidth(0);
    layer().setBorderColor(ui::Color::clear());
    setBackgroundColor(ui::Color::clear());
    if (more_ && more_->activityIndicatorView) {
        more_->activityIndicatorView->stopAnimating();
    }
}

void MWNetImageView::imageViewDidFailLoadWithError(const std::optional<core::Error>&) {
    if (more_ && more_->activityIndicatorView) {
        more_->activityIndicatorView->stopAnimating();
    }
}

// ---- MWMowloImageRequest ----

std::string MWMowloImageRequest::diskNameFor(const std::string& url, const std::string& suffix) {
    if (suffix.empty()) {
        return {};
    }
    auto id = MWNxConstant::getIdFromURL(url);
    if (!id || id->empty()) {
        return {};
    }
    std::string name = MWNxConstant::stringByURL(url, suffix);
    return net::ImageCache::isUsableDiskName(name) ? name : std::string();
}

// ---- MWNxConstant ----

std::optional<std::string> MWNxConstant::getIdFromURL(const std::string& url) {
    auto slash = url.rfind('/');
    std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
    if (last.empty()) {
        return std::nullopt;
    }
    auto dot = last.find('.');
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    return last.substr(0, dot);
}

std::string MWNxConstant::stringByURL(const std::string& url, const std::string& suffix) {
    // An address without an id yields the bare suffix, the same for all such addresses;
    // diskNameFor() rules that case out beforehand.
    return getIdFromURL(url).value_or("") + suffix;
}

// ---- MWImagePiexHelper ----

std::string MWImagePiexHelper::suffixForType(int type) {
    switch (type) {
    case 0:
        return "580";
    case 1:
        return "110";
    case 2:
        return "302";
    case 3:
        return "180";
    case 4:
        return "640";
    // With an unknown type picURLWithType() returns an address that ends in the slash.
    default:
        return "";
    }
}

std::string MWImagePiexHelper::picURLWithType(int type, const std::string& baseURL) {
    // Besides returning very short addresses unchanged, this keeps size() - 2 below from wrapping
    // round.
    if (baseURL.size() < 3) {
        return baseURL;
    }
    std::string base = baseURL;
    if (base.compare(base.size() - 2, 2, "/0") == 0) {
        base.pop_back();
    } else if (base.back() != '/') {
        return "";
    }
    return base + suffixForType(type);
}

void MWNetImageView::showAtOnce(const ui::ImagePtr& picture) {
    setImage(picture);
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, picture); });
    imageViewDidLoadImage(picture);
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewDidLoadImage(*this, picture); });
}

// The view must have a superview, which is used unchecked. With coverKeepsShape the cover copies
// the view's clipping and corner radius, so that a rounded picture stays rounded while it fades
// out.
void MWNetImageView::crossFadeTo(const ui::ImagePtr& picture, double duration, bool coverKeepsShape) {
    // The old picture stays on a cover above this view while the new one fades in below it.
    auto cover = std::make_shared<ui::ImageView>(frame());
    cover->setImage(image());
    if (coverKeepsShape) {
        cover->layer().setMasksToBounds(layer().masksToBounds());
        cover->layer().setCornerRadius(layer().cornerRadius());
    }
    cover->setContentMode(contentMode());
    superview()->insertSubviewAbove(cover, self());
    // Made invisible before the new picture goes in, so it cannot flash up ahead of the fade.
    setAlpha(0);
    setImage(picture);
    tell([&](MWNetImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, picture); });
    std::weak_ptr<MWNetImageView> weak = self();
    std::weak_ptr<ui::ImageView> weakCover = cover;
    ui::View::animate(
        duration,
        [weak, weakCover] {
            if (auto v = weak.lock()) {
                v->setAlpha(1);
            }
            if (auto c = weakCover.lock()) {
                c->setAlpha(0);
            }
        },
        [weak, weakCover, picture](bool) {
            // The cover is removed first and separately, so it does not stay on screen when the
            // view itself is gone by then.
            if (auto c = weakCover.lock()) {
                c->removeFromSuperview();
            }
            if (auto v = weak.lock()) {
                v->imageViewDidLoadImage(picture);
                v->tell([&](MWNetImageViewDelegate& d) { d.netImageViewDidLoadImage(*v, picture); });
            }
        });
}
