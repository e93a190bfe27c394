#pragma once
// Network picture views: MWNetImageView shows a picture from the server (story icons and pictures, album,
// category and home-entry pictures, the player's blurred background) through the shared image request
// queue and cache (platform/net/ImageRequestQueue.h), with a default picture while there is none, an
// optional spinner, loading on tap, and a cross-fade when a downloaded picture arrives.
//
// Also here: MWMowloImageRequest (the request with the view's suffix and picture version),
// MWURLImageResponse (decodes the reply and keeps new pictures in the memory cache), MWNxConstant (picture
// ids of addresses) and MWImagePiexHelper (size-suffixed picture addresses).
//
// Thread contract: main thread only; the queue delivers there. Views are made with std::make_shared.
// A view follows its screen when made "from a nib": the notifications "viewwillAppear" and
// "viewwillDisappear" whose user object is the screen (std::shared_ptr<ui::ViewController>) equal to the
// view's viewController() reload it and stop its loading.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "app/foundation/MWImageView.h"
#include "platform/core/Error.h"
#include "platform/core/NotificationCenter.h"
#include "platform/net/ImageRequestQueue.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/ViewController.h"

class MWNetImageView;

inline constexpr const char* kMWViewWillAppearNotification = "viewwillAppear";
inline constexpr const char* kMWViewWillDisappearNotification = "viewwillDisappear";

// The suffix names the picture's disk copy: "<picture id><suffix>" (MWNxConstant::stringByURL), the name
// under which the cache's size and clean (which spare "_banner"), the download engine ("<story
// id>_storyIcon") and the version migration find stored pictures. Without a suffix, or when the address
// has no picture id (a sized address such as ".../110"), the copy is named by the address's digest:
// a bare suffix would be one file for every picture of the kind.
class MWMowloImageRequest : public net::ImageRequest {
public:
    explicit MWMowloImageRequest(std::string urlPath) : net::ImageRequest(std::move(urlPath)) {}
    const std::string& suffix() const { return suffix_; }
    void setSuffix(std::string s) { suffix_ = std::move(s); }
    int picVersion() const { return picVersion_.load(); }
    void setPicVersion(int v) { picVersion_.store(v); }

    std::string diskName() const override { return diskNameFor(urlPath(), suffix_); }
    // The disk name of a request for the address with the suffix; empty for the digest name.
    static std::string diskNameFor(const std::string& url, const std::string& suffix);

private:
    std::string suffix_;
    std::atomic<int> picVersion_{0};
};

// Turns the reply into a picture: a memory-cache answer is used as it is; bytes are decoded (failing with
// the queue's invalid-image error, domain net::kImageErrorDomain code 100, when they are not a picture),
// and a picture that did not come from the cache is kept in the shared cache's memory under the address.
class MWURLImageResponse : public net::ImageResponse {
public:
    const ui::ImagePtr& image() const { return image_; }
    core::Status processResponse(const std::shared_ptr<net::ImageRequest>& request,
                                 const net::ImageResponseData& data) override;

private:
    ui::ImagePtr image_;
};

// All optional.
class MWNetImageViewDelegate {
public:
    virtual ~MWNetImageViewDelegate() = default;
    virtual void netImageViewDidStartLoad(MWNetImageView&) {}
    virtual void netImageViewDidLoadImage(MWNetImageView&, const ui::ImagePtr&) {}
    virtual void netImageViewDidFailLoadWithError(MWNetImageView&, const std::optional<core::Error>&) {}
    virtual void netImageViewWillSendARequest(MWNetImageView&, const std::shared_ptr<MWMowloImageRequest>&) {}
    virtual void netImageViewFinishShowImage(MWNetImageView&, const ui::ImagePtr&) {}
};

class MWNetImageView : public MWImageView, public net::ImageRequestDelegate {
public:
    // Made in code (initWithFrame:): cross-fades new pictures.
    explicit MWNetImageView(ui::Rect frame = {});
    // Made from a nib (initWithCoder:): no cross-fade; follows its screen's appearance notifications.
    static std::shared_ptr<MWNetImageView> createFromNib(ui::Rect frame);
    ~MWNetImageView() override;

    // The shared picture cache with this app's decoder and disk folder installed.
    static std::shared_ptr<net::ImageCache> sharedImageCache();
    // The picture of an address from the shared cache, read into it from disk (or the bundle) on first use;
    // null when there is none.
    static ui::ImagePtr cachedBundleImage(const std::string& url);
    // cachedBundleImage for a default picture that many views show (the rows of a list): looked up once
    // for each shared cache (a cache made anew is asked again) and then shared by every view; a picture
    // the cache does not have is asked for again next time. Main thread.
    static ui::ImagePtr sharedBundleImage(const std::string& url);
    // The blur rectangle (pixels) of blurred views.
    static ui::Rect blurFrame() { return ui::Rect(0, 0, 1160, 760); }

    const std::string& urlPath() const { return urlPath_; }
    // Same path while a picture shows: nothing. Otherwise clears the picture, then loads a non-empty path
    // or shows the default picture. A path handed over by move keeps its buffer.
    void setUrlPath(std::string path);
    const ui::ImagePtr& defaultImage() const { return defaultImage_; }
    void setDefaultImage(ui::ImagePtr image);
    std::weak_ptr<MWNetImageViewDelegate> delegate() const {
        return more_ ? more_->delegate : std::weak_ptr<MWNetImageViewDelegate>();
    }
    void setDelegate(std::weak_ptr<MWNetImageViewDelegate> d) {
        if (more_ || !d.expired()) {
            more().delegate = std::move(d);
        }
    }
    const std::string& suffix() const;
    void setSuffix(std::string s) { more().suffix = std::move(s); }
    bool needAnimation() const { return needAnimation_; }
    void setNeedAnimation(bool v) { needAnimation_ = v; }
    bool isFinish() const { return isFinish_; }
    void setIsFinish(bool v) { isFinish_ = v; }
    bool blur() const { return blur_; }
    void setBlur(bool v) { blur_ = v; }
    ui::Rect defaultFrame() const { return defaultFrame_; }
    const std::shared_ptr<MWMowloImageRequest>& request() const;

    bool autoDisplayActivityIndicator() const { return autoDisplayActivityIndicator_; }
    void setAutoDisplayActivityIndicator(bool v);
    // Made on first use: white style, centred.
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView();
    bool sendRequestOnClick() const { return sendRequestOnClick_; }
    // Also turns touch handling on or off when the value changes.
    void setSendRequestOnClick(bool v);

    // The screen the view belongs to: the one set, else the first controller up the superview chain.
    // (Hides ui::View::viewController(), which names only the controller whose root view this is.)
    std::shared_ptr<ui::ViewController> viewController() const;
    void setViewController(const std::shared_ptr<ui::ViewController>& c) { more().viewController = c; }

    // Virtual: the variants (MWActivityImageView) look up the cache their own way.
    virtual void reload();
    // Sends a request for urlPath; true when it was answered at once from the cache.
    bool sendRequest();
    void stopLoading();
    void unsetImage();
    bool isLoading() const { return request() != nullptr; }
    bool isLoaded() const { return image() && image() != defaultImage_; }

    void setImage(ui::ImagePtr image) override { MWImageView::setImage(std::move(image)); }
    bool handleTap(const ui::Touch& touch) override;

    // net::ImageRequestDelegate
    void requestDidStartLoad(const std::shared_ptr<net::ImageRequest>& request) override;
    void requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) override;
    void requestDidFailLoadWithError(const std::shared_ptr<net::ImageRequest>& request,
                                     const core::Error& error) override;
    void requestDidCancelLoad(const std::shared_ptr<net::ImageRequest>& request) override;

protected:
    virtual void imageViewDidStartLoad();
    virtual void imageViewDidLoadImage(const ui::ImagePtr& image);
    virtual void imageViewDidFailLoadWithError(const std::optional<core::Error>& error);
    std::shared_ptr<MWNetImageView> self();
    // Lets go of the held request without cancelling it (a variant's finished load).
    void dropHeldRequest() {
        if (more_) {
            more_->request.reset();
        }
    }
    // Shows the picture at once and tells the delegate it was shown and loaded.
    void showAtOnce(const ui::ImagePtr& picture);
    // Fades the picture in over `duration` below a cover holding the old one (which keeps this view's
    // corner radius and clipping when `coverKeepsShape`); "shown" is told at once, "loaded" at the end.
    // Needs a superview.
    void crossFadeTo(const ui::ImagePtr& picture, double duration, bool coverKeepsShape);
    template <typename F> void tell(F f) {
        if (!more_) {
            return;
        }
        if (auto d = more_->delegate.lock()) {
            f(*d);
        }
    }

private:
    void viewAppear(const core::Notification& n);
    void viewDisappear(const core::Notification& n);
    void dropRequest(const std::optional<core::Error>& error);

    // What few views use (a request while loading, a delegate, a spinner, a screen to follow, a suffix):
    // made on first use, so that the many plain views of a list, showing pictures from the cache, stay a
    // small allocation.
    struct More {
        std::shared_ptr<MWMowloImageRequest> request;
        std::weak_ptr<MWNetImageViewDelegate> delegate;
        std::shared_ptr<ui::ActivityIndicatorView> activityIndicatorView;
        std::weak_ptr<ui::ViewController> viewController;
        std::string suffix;
        core::ObserverToken appearToken;
        core::ObserverToken disappearToken;
    };
    More& more();

    std::string urlPath_;
    ui::ImagePtr defaultImage_;
    std::unique_ptr<More> more_;
    ui::Rect defaultFrame_;
    bool autoDisplayActivityIndicator_ = false;
    bool sendRequestOnClick_ = false;
    bool needAnimation_ = true;
    bool isFinish_ = false;
    bool blur_ = false;
};

// Picture ids of addresses (the names stored pictures get).
class MWNxConstant {
public:
    MWNxConstant() = delete;
    // The last "/"-separated component cut before its first "."; nothing when the component has no "."
    // or the address has no component.
    static std::optional<std::string> getIdFromURL(const std::string& url);
    // The id (empty when none) followed by the suffix.
    static std::string stringByURL(const std::string& url, const std::string& suffix);
};

// Size-suffixed picture addresses: type 0 "580" story picture, 1 "110" story icon, 2 "302" home entry,
// 3 "180" category, 4 "640" album and collection header; others none.
class MWImagePiexHelper {
public:
    MWImagePiexHelper() = delete;
    static std::string suffixForType(int type);
    // A base under 3 characters comes back unchanged; a base ending in "/0" loses the "0"; any other base
    // not ending in "/" gives ""; then the type's suffix is appended.
    static std::string picURLWithType(int type, const std::string& baseURL);
};
