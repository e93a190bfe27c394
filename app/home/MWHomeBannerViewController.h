#pragma once
// MWHomeBannerViewController: the banner strip at the top of the home screen. It shows the banners the
// banner store declares valid now as horizontal pages over the default picture "banner_default", moves
// on one page every kPageInterval seconds while on screen (with two banners or more), shows page dots
// with two banners or more, and opens a banner's link through MWHelper::onClickBanner when it is tapped.
//
//   auto carousel = std::make_shared<MWHomeBannerViewController>(ui::Rect{0, 0, 320, 130});
//   home->addChildViewController(carousel);       // appearance reaches it through its parent
//   table->setTableHeaderView(carousel->view());
//
// The banners are read again on every appearance and on "MWHomeBannerShouldRefreshNotification".
//
// Thread contract: main thread only. The timer and the observation end with the controller.
#include <memory>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"
#include "platform/ui/ScrollView.h"

class MWHomeBannerData;
class MWPageView;
namespace ui {
class Button;
class ImageView;
} // namespace ui

class MWHomeBannerViewController : public MWBaseViewController, public ui::ScrollViewDelegate {
public:
    static constexpr double kPageInterval = 5.0;

    explicit MWHomeBannerViewController(ui::Rect frame);
    ~MWHomeBannerViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Reloads the banners from the store (the refresh notification's handler).
    void onRefresh();
    void initData() { onRefresh(); }
    const std::vector<std::shared_ptr<MWHomeBannerData>>& dataArray() const { return dataArray_; }
    // Rebuilds pages and dots when the list differs from the shown one (a new list of the store always
    // does: its records are new objects).
    void setDataArray(std::vector<std::shared_ptr<MWHomeBannerData>> banners);

    void startTimer();
    void stopTimer();
    bool isTimerRunning() const { return timer_.isValid(); }
    // One timer tick: the next page, animated.
    void changePage();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // A page button's action: opens the banner of its tag.
    void oneBannerClicked(ui::Control& sender);

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    // The dots, null with fewer than two banners.
    const std::shared_ptr<MWPageView>& pageView() const { return pageView_; }
    const std::vector<std::shared_ptr<ui::Button>>& pageButtons() const { return buttons_; }

private:
    void ensureViews();
    void rebuildPages();
    void rebuildDots();

    ui::Rect frame_;
    std::vector<std::shared_ptr<MWHomeBannerData>> dataArray_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<ui::ImageView> defaultImage_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<MWPageView> pageView_;
    core::Timer timer_;
    core::ObserverToken refreshObserver_;
};
