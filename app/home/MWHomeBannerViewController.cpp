#include "app/home/MWHomeBannerViewController.h"

#include <cmath>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWHomeBannerData.h"
#include "app/kit/common/MWPageView.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr double kBannerDot = 6;
constexpr double kBannerDotGap = 5;
constexpr double kBannerDotBottom = 8;
constexpr int kBannerPicType = 11;
constexpr int kBannerPicVersion = 10;

// The store hands out new record objects at every read: the same rows read twice compare equal here, so
// an appearance with nothing changed keeps the current page.
bool sameBanners(const std::vector<std::shared_ptr<MWHomeBannerData>>& a,
                 const std::vector<std::shared_ptr<MWHomeBannerData>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto& x = *a[i];
        const auto& y = *b[i];
        if (x.bannerID != y.bannerID || x.imageURL != y.imageURL || x.openURL != y.openURL ||
            x.webTitle != y.webTitle || x.beginTime != y.beginTime || x.endTime != y.endTime ||
            x.orderID != y.orderID)
            return false;
    }
    return true;
}
} // namespace

MWHomeBannerViewController::MWHomeBannerViewController(ui::Rect frame) : frame_(frame) {}

MWHomeBannerViewController::~MWHomeBannerViewController() {
    timer_.invalidate();
}

void MWHomeBannerViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    ensureViews();
}

void MWHomeBannerViewController::ensureViews() {
    if (scrollView_) return;
    view()->setFrame(frame_);
    // The strip keeps its size wherever it is put (a table header, a screen that changes height).
    view()->setAutoresizingMask(ui::AutoresizingNone);
    const ui::Rect bounds{0, 0, frame_.size.width, frame_.size.height};
    defaultImage_ = std::make_shared<ui::ImageView>(bounds);
    defaultImage_->setImage(ui::Image::named("banner_default"));
    view()->addSubview(defaultImage_);
    scrollView_ = std::make_shared<ui::ScrollView>(bounds);
    scrollView_->setBackgroundColor(ui::Color::clear());
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setContentSize({0, 0});
    scrollView_->setDelegate(std::static_pointer_cast<MWHomeBannerViewController>(shared_from_this()));
    view()->addSubview(scrollView_);

    std::weak_ptr<MWHomeBannerViewController> weak =
        std::static_pointer_cast<MWHomeBannerViewController>(shared_from_this());
    refreshObserver_ = core::NotificationCenter::defaultCenter().addObserver(
        kMWHomeBannerShouldRefreshNotification, [weak](const core::Notification&) {
            // A replacement of the store always rebuilds (and goes back to the first page).
            if (auto self = weak.lock()) {
                self->dataArray_ = MWHomeBannerData::avalibleBanners();
                self->rebuildPages();
                self->rebuildDots();
            }
        });
    initData();
}

void MWHomeBannerViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    onRefresh();
    if (pageView_ && pageView_->count() > 1) startTimer();
}

void MWHomeBannerViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    stopTimer();
}

void MWHomeBannerViewController::onRefresh() {
    setDataArray(MWHomeBannerData::avalibleBanners());
}

void MWHomeBannerViewController::setDataArray(std::vector<std::shared_ptr<MWHomeBannerData>> banners) {
    if (sameBanners(banners, dataArray_)) return;
    dataArray_ = std::move(banners);
    ensureViews();
    rebuildPages();
    rebuildDots();
}

void MWHomeBannerViewController::rebuildPages() {
    for (auto& b : buttons_)
        b->removeFromSuperview();
    buttons_.clear();
    const auto size = scrollView_->frame().size;
    scrollView_->setContentSize({size.width * static_cast<double>(dataArray_.size()), size.height});
    scrollView_->setContentOffset({0, 0});
    auto self = std::static_pointer_cast<MWHomeBannerViewController>(shared_from_this());
    for (size_t i = 0; i < dataArray_.size(); ++i) {
        auto button = ui::Button::create(ui::ButtonType::Custom, ui::Rect{size.width * static_cast<double>(i),
                                                                          0, size.width, size.height});
        button->setTag(static_cast<int>(i));
        // A picture alone: the banner answers to its place ("横幅1", ...) for tools that tap by text.
        button->setAccessibilityLabel("横幅" + std::to_string(i + 1));
        button->addTarget(self, &MWHomeBannerViewController::oneBannerClicked, ui::ControlEventTouchUpInside);
        auto picture = std::make_shared<MWNetImageView>(ui::Rect{0, 0, size.width, size.height});
        picture->setSuffix(MWUtilityClass::getPicSuffix(kBannerPicType, kBannerPicVersion));
        picture->setAutoDisplayActivityIndicator(true);
        picture->setUserInteractionEnabled(false);
        picture->setUrlPath(dataArray_[i]->imageURL);
        button->addSubview(picture);
        scrollView_->addSubview(button);
        buttons_.push_back(std::move(button));
    }
}

void MWHomeBannerViewController::rebuildDots() {
    if (pageView_) pageView_->removeFromSuperview();
    pageView_.reset();
    if (dataArray_.size() < 2) return;
    const double pageWidth = scrollView_->frame().size.width;
    const auto n = static_cast<uint32_t>(std::lround(scrollView_->contentSize().width / pageWidth));
    const double width = kBannerDot * n + kBannerDotGap * (n - 1);
    pageView_ = std::make_shared<MWPageView>(
        ui::Rect{(320 - width) / 2, scrollView_->frame().size.height - kBannerDot - kBannerDotBottom, width,
                 kBannerDot});
    pageView_->setUnitSize({kBannerDot, kBannerDot});
    pageView_->setNormalColor(ui::Color::whiteColor());
    pageView_->setSelectedColor(ui::Color::rgb(111, 210, 10));
    pageView_->setCount(n);
    pageView_->setIndex(0);
    view()->addSubview(pageView_);
}

void MWHomeBannerViewController::startTimer() {
    stopTimer();
    std::weak_ptr<MWHomeBannerViewController> weak =
        std::static_pointer_cast<MWHomeBannerViewController>(shared_from_this());
    timer_.start(kPageInterval, true, [weak] {
        if (auto self = weak.lock()) self->changePage();
    });
}

void MWHomeBannerViewController::stopTimer() {
    timer_.invalidate();
}

void MWHomeBannerViewController::changePage() {
    if (!pageView_ || pageView_->count() == 0) return;
    const uint32_t index = (pageView_->index() + 1) % pageView_->count();
    pageView_->setIndex(index);
    scrollView_->setContentOffset({index * scrollView_->frame().size.width, 0}, true);
}

void MWHomeBannerViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != scrollView_.get() || !pageView_) return;
    const double width = scrollView.frame().size.width;
    if (width <= 0) return;
    const auto page =
        static_cast<int64_t>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
    const auto count = static_cast<int64_t>(pageView_->count());
    if (count == 0) return;
    pageView_->setIndex(static_cast<uint32_t>(((page % count) + count) % count));
}

void MWHomeBannerViewController::oneBannerClicked(ui::Control& sender) {
    const int tag = sender.tag();
    if (tag < 0 || static_cast<size_t>(tag) >= dataArray_.size()) return;
    MWHelper::onClickBanner(dataArray_[static_cast<size_t>(tag)]);
}
