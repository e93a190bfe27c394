/*
 * Shows one picture at a time in a child image view, either the resting picture or the entries of
 * a path list. startAnimating arms a repeating timer, onTick shows the next entry, and the tick
 * after the last one returns to the resting picture through stopAnimating. The timer's validity
 * doubles as the playing flag.
 */
#include "app/companion/scene/MWAnimationView.h"

#include "platform/core/Log.h"
#include "platform/ui/Screen.h"

MWAnimationView::MWAnimationView(ui::Rect frame) : ui::View(frame) {}

ui::ImagePtr MWAnimationView::loadCutImage(const std::string& path, const ui::Rect& cutFrame) {
    auto loaded = ui::Image::fromFile(path);
    if (!loaded) {
        return nullptr;
    }
    ui::ImagePtr image = loaded.value();
    // The 4-inch screen shows pictures whole; the others show the cut part of them.
    if (ui::Screen::main().bounds().height() == 568 || cutFrame.width() <= 0 || cutFrame.height() <= 0) {
        return image;
    }
    // Points to pixels: a cut of (10, 20, 100, 50) crops (20, 40, 200, 100). If the crop fails,
    // the whole picture is used.
    const ui::Rect pixels(cutFrame.x() * 2, cutFrame.y() * 2, cutFrame.width() * 2, cutFrame.height() * 2);
    auto cut = image->cropped(pixels);
    return cut ? cut : image;
}

void MWAnimationView::setDefaultImage(ui::ImagePtr image) {
    defaultImage_ = std::move(image);
    if (!isAnimating()) {
        shownPath_.clear();
        showImage(defaultImage_);
    }
}

void MWAnimationView::setDefaultImagePath(const std::string& path) {
    setDefaultImage(loadCutImage(path, ip4CutFrame_));
}

void MWAnimationView::showImage(const ui::ImagePtr& image) {
    if (imageView_) {
        imageView_->removeFromSuperview();
        imageView_.reset();
    }
    if (!image) {
        return;
    }
    // Pictures are stretched over the whole view.
    imageView_ = ui::make<ui::ImageView>(bounds());
    imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    imageView_->setImage(image);
    addSubview(imageView_);
}

void MWAnimationView::startAnimating() {
    timer_.invalidate();
    index_ = 0;
    if (imagePaths_.empty()) {
        return;
    }
    // A duration of 1.2 with three paths ticks every 0.4 s. The empty list has returned above, so
    // the division is never by zero.
    const double interval = animationDuration_ / static_cast<double>(imagePaths_.size());
    timer_.start(interval, true, [this] { onTick(); });
}

void MWAnimationView::stopAnimating() {
    timer_.invalidate();
    shownPath_.clear();
    showImage(defaultImage_);
}

void MWAnimationView::onTick() {
    // Also ends the run when setImagePaths has put in a shorter list meanwhile.
    if (index_ < 0 || static_cast<size_t>(index_) >= imagePaths_.size()) {
        stopAnimating();
        return;
    }
    const size_t i = static_cast<size_t>(index_);
    // Advanced before the exits below, so a repeated or unreadable entry still takes up its own
    // tick.
    ++index_;
    const std::string& path = imagePaths_[i];
    // The same picture as the previous entry stays on screen without being read again.
    if (i > 0 && imagePaths_[i - 1] == path) {
        return;
    }
    if (auto image = loadCutImage(path, ip4CutFrame_)) {
        shownPath_ = path;
        showImage(image);
    }
}
