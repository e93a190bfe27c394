#pragma once
// The activity zone: the list of current activities (business items of type 3, command 427), kept in the
// story folder's "activityData.plist" so that the screen shows the last list at once and the request
// carries that list's stamp; an answer with the same (positive) stamp changes nothing.
//
//   auto zone = MWActivityZoneController::initWithColor(titleColor);
//   zone->setTheTitle("活动专区");
//   nav->pushViewController(zone, true);
//
// MWActivityZoneAction sends at most one request in its life; it writes a changed list to the file and
// passes it on to its action delegate. Failures, and answers that repeat the stored stamp, go to its zone
// delegate. The screen is that delegate as well, so that it never stays waiting: with nothing to show a
// failure puts up the tappable retry view and a repeated stamp the empty-list text. A tap on a row opens the
// activity detail page through MWContestScreenHooks.
//
// Main thread only (the file is read and written there, atomically).
#include <memory>
#include <string>
#include <vector>

#include "app/contest/MWBusinessAction.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWBusinessData.h"
#include "app/protocol/transport/MWListInfo.h"
#include "platform/ui/Color.h"
#include "platform/ui/Label.h"

class MWActivityZoneActionDelegate {
public:
    virtual ~MWActivityZoneActionDelegate() = default;
    virtual void didReceiveActivityFailed(const core::Error&) {}
    // An answer whose stamp is the stored one: nothing was written and the action delegate was not told.
    virtual void didReceiveSameActivity() {}
};

class MWActivityZoneAction : public MWBaseAction, public MWBaseActionDelegate {
public:
    static constexpr const char* kFileName = "activityData";
    static constexpr int32_t kActivityType = 3;

    void start() override;
    void cancel() override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;

    void setDelegate(std::weak_ptr<MWActivityZoneActionDelegate> d) { delegate_ = std::move(d); }
    bool hasStarted() const { return business_ != nullptr || started_; }

    // Writes the list (items of `result`, and the stamp) to "activityData.plist".
    static bool saveActivityDataToLocal(const MWListInfo& info);
    // Whether the stored stamp is positive and equals `stamp`.
    static bool judgeIsActivitySame(double stamp);
    // The stored activities; empty without a file or without "activities".
    static std::vector<std::shared_ptr<MWBusinessData>> readActivityDataFromLocalPlist();

private:
    std::shared_ptr<MWBusinessAction> business_;
    std::weak_ptr<MWActivityZoneActionDelegate> delegate_;
    bool started_ = false;
};

// A 320 x 250 card: title, start date, picture, abstract, "查看详情" and the hot mark.
class MWActivityZoneCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 250;
    static std::shared_ptr<MWActivityZoneCell> create(const std::string& reuseID);
    explicit MWActivityZoneCell(const std::string& reuseID);

    void drawCell(const MWBusinessData& data);
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::Label>& titleLabel() const { return title_; }
    const std::shared_ptr<ui::Label>& dateLabel() const { return date_; }
    const std::shared_ptr<ui::Label>& descLabel() const { return desc_; }
    const std::shared_ptr<ui::ImageView>& hotMark() const { return hot_; }
    const std::shared_ptr<MWNetImageView>& picture() const { return picture_; }
    const std::shared_ptr<ui::ImageView>& detailArrow() const { return arrow_; }

private:
    void build();

    std::shared_ptr<ui::View> card_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> date_;
    std::shared_ptr<MWNetImageView> picture_;
    std::shared_ptr<ui::Label> desc_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::ImageView> arrow_;
    std::shared_ptr<ui::ImageView> hot_;
};

class MWActivityZoneController : public MWBaseActionViewController, public MWActivityZoneActionDelegate {
public:
    static constexpr const char* kEmptyText = "目前还没有内容哦~";
    static constexpr const char* kNoNetworkText = "当前无网络\n请点击屏幕刷新\n\n";
    static constexpr const char* kLoadFailedText = "网络信息读取失败\n请点击屏幕重试\n\n";

    MWActivityZoneController();
    static std::shared_ptr<MWActivityZoneController> initWithColor(const ui::Color& color);

    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(const std::string& t) { theTitle_ = t; }
    const std::optional<ui::Color>& bgColor() const { return bgColor_; }
    void setBgColor(const ui::Color& c) { bgColor_ = c; }
    bool hasCachedData() const { return hasCachedData_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<MWBaseAction> baseAction() override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
        return MWActivityZoneCell::kHeight;
    }
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void actionDidFail(const std::shared_ptr<MWBaseAction>&, const core::Error&) override {}
    void touchEmptyView() override;

    void didReceiveActivityFailed(const core::Error& error) override;
    void didReceiveSameActivity() override;

private:
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
    bool hasCachedData_ = false;
};
