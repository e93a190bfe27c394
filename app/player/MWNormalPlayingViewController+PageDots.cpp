// The page dots as tap targets: the dots themselves are drawn by MWPageView, too small to aim at, so a clear
// button over each dot (and the gaps beside it) turns the content area to that dot's page, as a swipe does.
#include <algorithm>

#include "app/kit/common/MWPageView.h"
#include "app/player/MWNormalPlayingViewController.h"

namespace {

// How far the outer dots' tap targets reach beyond the dots: a finger is wider than a dot.
constexpr double kPageDotReach = 16;

// What each page dot's tap target answers to (the command mode's `tap TEXT` finds it by this).
const char* pageDotName(uint32_t page) {
    switch (page) {
    case MWNormalPlayingViewController::PagePlaylist:
        return "播放列表";
    case MWNormalPlayingViewController::PagePicture:
        return "故事图片";
    default:
        return "歌词";
    }
}

} // namespace

void MWNormalPlayingViewController::updatePageDotButtons(const ui::Rect& dots, uint32_t pages) {
    if (!navigationView_) {
        return;
    }
    if (pageDotButtons_.size() != pages) {
        for (const auto& b : pageDotButtons_) {
            b->removeFromSuperview();
        }
        pageDotButtons_.clear();
        auto me = self();
        for (uint32_t i = 0; i < pages; ++i) {
            auto b = ui::Button::create(ui::ButtonType::Custom, ui::Rect());
            b->setBackgroundColor(ui::Color::clear());
            b->setAccessibilityLabel(pageDotName(i));
            b->addTarget(me, &MWNormalPlayingViewController::onClickPageDot, ui::ControlEventTouchUpInside);
            // In page order, just above the dots.
            navigationView_->insertSubviewAbove(
                b, pageDotButtons_.empty() ? ui::ViewPtr(pageView_) : ui::ViewPtr(pageDotButtons_.back()));
            pageDotButtons_.push_back(b);
        }
    }
    // Each target spans its dot and half the gaps beside it, the whole strip high; the outer ones reach
    // further out.
    const double dot = pageView_->unitSize().width;
    const double gap = pages > 1 ? (dots.width() - pages * dot) / (pages - 1) : 0;
    const double pitch = dot + gap;
    const double height = navigationView_->bounds().height();
    for (uint32_t i = 0; i < pages; ++i) {
        double left = dots.x() + i * pitch - gap / 2;
        double right = left + pitch;
        if (i == 0) {
            left -= kPageDotReach;
        }
        if (i + 1 == pages) {
            right += kPageDotReach;
        }
        pageDotButtons_[i]->setFrame(ui::Rect(left, 0, right - left, height));
    }
}

void MWNormalPlayingViewController::onClickPageDot(ui::Button& sender) {
    const auto found = std::find_if(pageDotButtons_.begin(), pageDotButtons_.end(),
                                    [&sender](const auto& b) { return b.get() == &sender; });
    if (found == pageDotButtons_.end()) {
        return;
    }
    const auto page = static_cast<uint32_t>(found - pageDotButtons_.begin());
    if (page >= pageCount() || page == currentPage()) {
        return;
    }
    // The content area remembers the page through its scroll callback, as after a swipe.
    contentView_->setContentOffset(ui::Point{page * pageWidth(), 0}, true);
}
