/*
 * Picks how a network picture appears once it is there. reload() answers from the memory cache or
 * sends a request, and requestDidFinishLoad() lets go of that request and hands the picture to
 * showAtOnce(), crossFadeTo() or flipTo().
 */
#include "app/protocol/MWActivityImageView.h"

void MWActivityImageView::reload() {
    if (request() || urlPath().empty()) {
        return;
    }
    if (auto image = sharedImageCache()->imageForURL<ui::Image>(urlPath())) {
        setBackgroundColor(ui::Color::clear());
        setImage(image);
        tell([&](MWActivityImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, image); });
        return;
    }
    bool sent = false;
    if (!sendRequestOnClick()) {
        sent = sendRequest();
    }
    // A load that waits for a tap also ends up here, but a picture already on screen is kept.
    if (!sent && defaultImage() && !image()) {
        setImage(defaultImage());
    }
}

void MWActivityImageView::requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) {
    // A late reply from an earlier request is ignored; with no request held, the reply is
    // accepted.
    if (this->request() && this->request() != request) {
        return;
    }
    // Let go before the delegate is told, because reload() returns early while a request is held.
    dropHeldRequest();
    auto response = std::dynamic_pointer_cast<MWURLImageResponse>(request->response());
    ui::ImagePtr picture = response ? response->image() : nullptr;
    // crossFadeTo() puts its cover into the superview, so a view without one takes the direct path
    // whatever its type.
    if (!superview() || animationType_ == 0) {
        showAtOnce(picture);
    } else if (animationType_ == 1) {
        crossFadeTo(picture, kCrossFadeDuration, false);
    } else if (animationType_ == 2) {
        flipTo(picture);
    }
}

void MWActivityImageView::flipTo(const ui::ImagePtr& picture) {
    std::weak_ptr<MWActivityImageView> weak = std::static_pointer_cast<MWActivityImageView>(self());
    ui::View::transition(
        self(), kFlipDuration,
        ui::AnimationOptionTransitionFlipFromRight | ui::AnimationOptionAllowUserInteraction,
        [weak, picture] {
            if (auto v = weak.lock()) {
                v->setImage(picture);
            }
        },
        [weak, picture](bool) {
            if (auto v = weak.lock()) {
                // Both delegate calls wait for the end of the flip, whereas a cross-fade tells
                // finishShowImage at its start.
                v->imageViewDidLoadImage(picture);
                v->tell([&](MWActivityImageViewDelegate& d) { d.netImageViewDidLoadImage(*v, picture); });
                v->tell([&](MWActivityImageViewDelegate& d) { d.netImageViewFinishShowImage(*v, picture); });
            }
        });
}

void MWActivityImageView::imageViewDidLoadImage(const ui::ImagePtr&) {
    if (autoDisplayActivityIndicator()) {
        activityIndicatorView()->stopAnimating();
    }
}

void MWActivityNetImageView::setImage(ui::ImagePtr image) {
    MWBorderedImageView<MWActivityImageView>::setImage(std::move(image));
    layer().setMasksToBounds(true);
}
