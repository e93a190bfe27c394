#pragma once
// MWEducationController: the courses of one specialist in up to three sections: the current lesson as a
// large picture, the announced next lesson with its date (when the specialist's next-lesson flag is
// set), and the past lessons as numbered rows. A tap opens the course page (MWCoursePageRouter); the
// announcement cannot be opened. The app creates only the subclass MWNewDetailController:
//
//   auto screen = std::make_shared<MWNewDetailController>();
//   screen->setCourse(anyCourseOfTheSpecialist);
//   nav->pushViewController(screen, true);
//
// The layout follows the next-lesson flag "educationhasnew%d" of the course's specialist, read anew for
// every layout question; MWGetSpecialistCourseAction keeps that flag in step with the list it answers.
// "MWEducationPlayNotification" reloads the table so that raised play counts show.
//
// On opening, when the application share prompt is due (MWUtilityClass::checkIsNeedToShowShare) the screen
// shows the application share card over everything and answers its taps; any answer, or closing the card,
// marks the prompt as shown. Otherwise the parenting review prompt may be asked for ("showReviewAlert").
//
// The two classes differ in their bar and header: MWEducationController shows the teacher card over the
// list (a tap opens the teacher's profile), the feedback button on the right and a back button to the
// root of the navigation stack; MWNewDetailController shows no card, "专家简介" on the right (the
// specialist's web page, presented with its own close button) and a back button one screen back.
//
// The course screens show no advertising: the banner hooks are empty and no banner view is ever made.
//
// Thread contract: main thread only. Create with std::make_shared.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/community/MWShareView.h"
#include "app/courses/MWEducationHeaderView.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/kit/common/MWMessageComposeController.h"
#include "app/protocol/transport/MWCourse.h"
#include "platform/core/NotificationCenter.h"
#include "platform/sdk/MessageComposer.h"
#include "platform/ui/Color.h"

class MWEducationController : public MWBaseActionViewController,
                              public MWShareViewDelegate,
                              public MWEducationDelegate,
                              public sdk::MessageComposeDelegate {
public:
    static constexpr const char* kPlayNotification = "MWEducationPlayNotification";
    static constexpr const char* kSmsUnavailableTitle = MWMessageComposeController::kSmsUnavailableTitle;
    static constexpr const char* kSmsUnsupportedTitle = MWMessageComposeController::kSmsUnsupportedTitle;

    MWEducationController();
    // A screen with a title and a bar colour of its own (none: the courses' blue).
    static std::shared_ptr<MWEducationController> initWithHomeDataColor(int64_t homeId, std::string title,
                                                                        std::optional<ui::Color> color);
    ~MWEducationController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    // The teacher card (MWNewDetailController: none).
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;
    // Back to the root of the navigation stack (MWNewDetailController: one screen back).
    void backDidClicked(ui::Button& sender) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // Lays the rows out as soon as the list lands, so that the current issue's picture is asked for with
    // it rather than at the next layout pass (after a wait of the command mode, or the next scroll).
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

    // The navigation bar's right button: the feedback page, presented modally with its close button
    // (MWNewDetailController: the specialist's web page).
    virtual void backItemClicked();
    // Reloads the table (a course play was counted).
    void playCount();
    // MWEducationDelegate (the teacher card): pushes the teacher's profile.
    void pressButton() override;

    // The application share card: a target recommends the application (MWApplicationShare; text
    // messages are the screen's own), then the prompt counts as shown; so does closing the card.
    void shareItemClick(int tag) override;
    void shareItemCancel() override;
    // The card shown on opening (null when the prompt was not due).
    const std::shared_ptr<MWApplicationShareView>& applicationShareView() const { return shareView_; }
    // The recommendation as a text message; without a composer, or a device that cannot send text, an
    // alert titled by the reason with the one button "我知道了".
    void shareApplicationToSMS();
    // The composer finished, whatever the result: it has left the screen.
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult result) override;

    const std::shared_ptr<MWCourse>& course() const { return course_; }
    void setCourse(std::shared_ptr<MWCourse> c) { course_ = std::move(c); }
    // The next-lesson flag of the course's specialist.
    bool nextLessonFlag() const;
    const std::string& theTitle() const { return theTitle_; }
    const std::optional<ui::Color>& bgColor() const { return bgColor_; }
    int64_t homeId() const { return homeId_; }

    // ---- Advertising banner (the course screens show none) ----
    // Whether the start-up engine's course advertising switch is on; the root sets it at launch
    // (unset: off). When on, each appearance calls registerBanner().
    static std::function<bool()>& courseBannerAllowed();
    // The banner hooks: empty, as no banner is ever made.
    virtual void registerBanner() {}
    virtual void tryToShowBanner() {}
    virtual void showOrHideBanner() {}
    virtual void destroyBanner() {}
    virtual void bannerDidFail() {}
    virtual void bannerCloseClicked() {}
    // A banner arrived: only remembered.
    void bannerDidReceive() { isBannerReady_ = true; }
    // Puts the banner (when there is one) under the list, which gives up 50 points, or takes it away and
    // gives the list its saved frame back. Nothing calls them while no banner exists.
    void showBannerView();
    void hideBannerView();
    bool isBannerReady() const { return isBannerReady_; }
    const ui::ViewPtr& bannerView() const { return bannerView_; }
    // The table's frame as it was on the last appearance.
    const ui::Rect& isHasBannerTableRect() const { return isHasBannerTableRect_; }

protected:
    void setRightButtonToFeedback();
    void setBarBackground();

private:
    // The record shown at the index path (null outside the list).
    std::shared_ptr<MWCourse> recordAt(const ui::IndexPath& indexPath) const;
    void openRecord(const std::shared_ptr<MWCourse>& record);

    std::shared_ptr<MWCourse> course_;
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
    int64_t homeId_ = 0;
    core::ObserverToken playObserver_;
    std::shared_ptr<MWApplicationShareView> shareView_;
    ui::Rect isHasBannerTableRect_;
    bool isBannerReady_ = false;
    ui::ViewPtr bannerView_;
};

class MWNewDetailController : public MWEducationController {
public:
    void viewWillAppear(bool animated) override;
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;
    void backDidClicked(ui::Button& sender) override;
    // The specialist's web page (speciaPage), titled with the name, with its tool bar and a close button,
    // presented modally.
    void backItemClicked() override;
};
