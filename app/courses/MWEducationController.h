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
// Thread contract: main thread only. Create with std::make_shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/community/MWShareView.h"
#include "app/courses/MWCourse.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "platform/core/NotificationCenter.h"

class MWEducationController : public MWBaseActionViewController, public MWShareViewDelegate {
public:
    static constexpr const char* kPlayNotification = "MWEducationPlayNotification";

    MWEducationController();
    ~MWEducationController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::shared_ptr<MWBaseAction> baseAction() override;
    Items tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // The navigation bar's right button: the specialist's web page.
    virtual void backItemClicked();
    // Reloads the table (a course play was counted).
    void playCount();

    // The application share card: a target recommends the application (MWApplicationShare), then the
    // prompt counts as shown; so does closing the card.
    void shareItemClick(int tag) override;
    void shareItemCancel() override;
    // The card shown on opening (null when the prompt was not due).
    const std::shared_ptr<MWApplicationShareView>& applicationShareView() const { return shareView_; }

    const std::shared_ptr<MWCourse>& course() const { return course_; }
    void setCourse(std::shared_ptr<MWCourse> c) { course_ = std::move(c); }
    // The next-lesson flag of the course's specialist.
    bool nextLessonFlag() const;

private:
    // The record shown at the index path (null outside the list).
    std::shared_ptr<MWCourse> recordAt(const ui::IndexPath& indexPath) const;
    void openRecord(const std::shared_ptr<MWCourse>& record);

    std::shared_ptr<MWCourse> course_;
    core::ObserverToken playObserver_;
    std::shared_ptr<MWApplicationShareView> shareView_;
};

class MWNewDetailController : public MWEducationController {
public:
    void viewWillAppear(bool animated) override;
};
