#pragma once
// MWEducationPlayInfoController: the page with a course's full detail text under its name, and a share
// button in the navigation bar. The audio course page pushes it from the header card's introduction.
//
//   auto page = std::make_shared<MWEducationPlayInfoController>();
//   page->setCourse(course);
//   navigationController->pushViewController(page, true);
//
// Every appearance asks the course detail action again and lays the page out from its answer; the action
// answers at once when the course already holds its text, so only the first visit of a course waits for
// the server. A failure shows the base screen's error view, whose tap retries.
//
// Sharing: the panel (seven targets) hands the tapped target to the record sharer with the course as
// payload; a text message is composed here. A sent text message posts "shareCountReport" (the course page
// below answers it).
//
// Thread contract: main thread only. Ownership: the page holds its course and its action while it runs.
#include <memory>

#include "app/community/MWRecordSharer.h"
#include "app/community/MWShareView.h"
#include "app/foundation/MWCustomLabel.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/protocol/transport/MWCourse.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/ScrollView.h"

class MWEducationPlayInfoController : public MWBaseActionViewController,
                                      public MWShareViewDelegate,
                                      public sdk::MessageComposeDelegate {
public:
    static constexpr const char* kSmsBodyPrefix = "我正在听蓝豆豆呀里的【“";

    MWEducationPlayInfoController();
    ~MWEducationPlayInfoController() override;

    const std::shared_ptr<MWCourse>& course() const { return course_; }
    void setCourse(std::shared_ptr<MWCourse> course) { course_ = std::move(course); }
    // The detail text of the last layout (null before the first answer).
    const std::shared_ptr<MWCustomLabel>& info() const { return info_; }
    void setInfo(std::shared_ptr<MWCustomLabel> info) { info_ = std::move(info); }
    // The scroll view and the title label of the last layout.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The course detail action for `course`, made when the page holds none.
    std::shared_ptr<MWBaseAction> baseAction() override;
    // Lays the page out from the answered course.
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

    // The share button's name (its picture alone shows it).
    static constexpr const char* kShareLabel = "分享";
    // This page's share button: the named picture stretched (caps 20, 14) in a button of the frame.
    template <typename T, typename M>
    void setRightItemFeedButtonWithImgName(const std::string& imgName, const ui::Rect& frame,
                                           const std::shared_ptr<T>& target, M action) {
        auto button = makeShareButton(imgName, frame);
        button->addTarget(target, action, ui::ControlEventTouchUpInside);
        removeRightItemButton();
        setRightItemButton(button);
    }

    // The navigation bar's share button.
    void clickShare();
    // MWShareViewDelegate
    void shareItemClick(int tag) override;
    // Composes a text message with the payload's name and address, or explains why it cannot.
    void SmsShare(const MWShareData& data);
    // sdk::MessageComposeDelegate
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult result) override;

    // The page's own scroll view is not the base's list: only the list's scrolling reaches the base.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

private:
    static std::shared_ptr<ui::Button> makeShareButton(const std::string& imgName, const ui::Rect& frame);
    void layoutPage();

    std::shared_ptr<MWCourse> course_;
    std::shared_ptr<MWCustomLabel> info_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<sdk::MessageComposer> composer_;
};
