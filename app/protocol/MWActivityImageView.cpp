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
    if (!sent && defaultImage() && !image()) {
        setImage(defaultImage());
    }
}

void MWActivityImageView::requestDidFinishLoad(const std::shared_ptr<net::ImageRequest>& request) {
    if (this->request() && this->request() != request) {
        return;
    }
    dropHeldRequest();
    auto response = std::dynamic_pointer_cast<MWURLImageResponse>(request->response());
    ui::ImagePtr picture = response ? response->image() : nullptr;
    if (!superview() || animationType_ == 0) {
        setImage(picture);
        tell([&](MWActivityImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, picture); });
        imageViewDidLoadImage(picture);
        tell([&](MWActivityImageViewDelegate& d) { d.netImageViewDidLoadImage(*this, picture); });
    } else if (animationType_ == 1) {
        crossFadeTo(picture);
    } else if (animationType_ == 2) {
        flipTo(picture);
    }
}

void MWActivityImageView::crossFadeTo(const ui::ImagePtr& picture) {
    // The old picture stays on a cover above this view while the new one fades in below it.
    auto cover = std::make_shared<ui::ImageView>(frame());
    cover->setImage(image());
    cover->setContentMode(contentMode());
    superview()->insertSubviewAbove(cover, self());
    setAlpha(0);
    setImage(picture);
    tell([&](MWActivityImageViewDelegate& d) { d.netImageViewFinishShowImage(*this, picture); });
    std::weak_ptr<MWActivityImageView> weak = std::static_pointer_cast<MWActivityImageView>(self());
    std::weak_ptr<ui::ImageView> weakCover = cover;
    ui::View::animate(
        kCrossFadeDuration,
        [weak, weakCover] {
            if (auto v = weak.lock()) {
                v->setAlpha(1);
            }
            if (auto c = weakCover.lock()) {
                c->setAlpha(0);
            }
        },
        [weak, weakCover, picture](bool) {
            if (auto c = weakCover.lock()) {
                c->removeFromSuperview();
            }
            if (auto v = weak.lock()) {
                v->imageViewDidLoadImage(picture);
                v->tell([&](MWActivityImageViewDelegate& d) { d.netImageViewDidLoadImage(*v, picture); });
            }
        });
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
