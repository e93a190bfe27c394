#pragma once
// MWSotfWareListController ("父母必备"): the recommended apps, the catalogue server's business list of
// type 2. Each row shows an app's icon, title and description; its download button and a tap on the row
// open the app's address in the system (only through MWOutsideAddress).
//
// The list comes from a source set at start-up (setBusinessListSource: the business list request of type
// 2); what it answers is kept for the run, so a second opening shows it at once. While the first request
// runs the page shows the waiting view; a failed request shows the network error view and an answer without
// items the empty notice "目前还没有内容哦~"; a tap on either asks again.
//
// Thread contract: main thread only; the source answers on the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/kit/common/MWEmptyView.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Error.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// The fields of a business item the list shows.
struct MWSoftWareItem {
    std::string title;
    std::string desc;
    std::string picUrl;
    std::string runUrl;
};

class MWSoftWareDownloadDelegate {
public:
    virtual ~MWSoftWareDownloadDelegate() = default;
    virtual void downLoadSoftWare(const MWSoftWareItem& item) = 0;
};

class MWSoftWareCell : public ui::TableViewCell {
public:
    static constexpr const char* kDefaultIcon = "softWareDefaultIcon.png";
    MWSoftWareCell();
    static std::shared_ptr<MWSoftWareCell> create();

    const MWSoftWareItem& softData() const { return softData_; }
    void setSoftData(const MWSoftWareItem& item) { softData_ = item; }
    void setSoftwareDelegate(std::weak_ptr<MWSoftWareDownloadDelegate> d) {
        softwareDelegate_ = std::move(d);
    }
    void drawCell();
    void downloadClicked();

    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& desLabel() const { return desLabel_; }
    const std::shared_ptr<ui::Button>& downloadBtn() const { return downloadBtn_; }
    std::string className() const override { return "MWSoftWareCell"; }

private:
    MWSoftWareItem softData_;
    std::weak_ptr<MWSoftWareDownloadDelegate> softwareDelegate_;
    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> desLabel_;
    std::shared_ptr<ui::Button> downloadBtn_;
};

class MWNewErrorView;
class MWNewLoadingView;

class MWSotfWareListController : public MWBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public MWSoftWareDownloadDelegate,
                                 public MWEmptyViewTouchDelegate {
public:
    static constexpr const char* kTitle = "父母必备";
    static constexpr const char* kEmptyText = "目前还没有内容哦~";
    static constexpr int kBusinessType = 2;
    static constexpr int kEmptyViewTag = 987654;

    using Answer = std::function<void(core::Result<std::vector<MWSoftWareItem>>)>;
    using Source = std::function<void(int businessType, Answer answer)>;
    // Where the list comes from (start-up); an empty function removes it.
    static void setBusinessListSource(Source source);
    // Forgets the list kept for the run (tests).
    static void resetCache();

    MWSotfWareListController();
    // The home tab's form: the navigation bar takes the colour.
    static std::shared_ptr<MWSotfWareListController> initWithHomeDataColorcolor(const ui::Color& color);
    ~MWSotfWareListController() override;

    const std::vector<MWSoftWareItem>& items() const { return items_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // The empty notice, the error view and the waiting view while they are shown.
    const std::shared_ptr<MWEmptyView>& emptyView() const { return emptyView_; }
    const std::shared_ptr<MWNewErrorView>& errorView() const { return errorView_; }
    const std::shared_ptr<MWNewLoadingView>& waitingView() const { return waitingView_; }
    bool isLoading() const { return loading_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void downLoadSoftWare(const MWSoftWareItem& item) override;
    // Asks the source, under the waiting view (the first opening, and the empty notice's or the error
    // view's tap).
    void startLoading();
    void touchEmptyView() override { startLoading(); }

    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 85; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

private:
    void showList(std::vector<MWSoftWareItem> items);
    void showEmpty();
    void showError(const core::Error& error);
    void removeNotices();

    std::optional<ui::Color> bgColor_;
    std::vector<MWSoftWareItem> items_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWEmptyView> emptyView_;
    std::shared_ptr<MWNewErrorView> errorView_;
    std::shared_ptr<MWNewLoadingView> waitingView_;
    bool loading_ = false;
};
