#pragma once
// MWEducationNewInfoController: the page of a video course. Its upper part is the application's video
// player (ClipDeck), handed the course through the player facade each time the page appears; below it the
// same header card and story list as the audio course page, with the same story player (flag 3), story
// menu and course share.
//
//     auto page = std::make_shared<MWEducationNewInfoController>();
//     page->setCourse(course);
//     navigationController->pushViewController(page, true);
//
// Every appearance restarts the video, except a return from the player's own full screen or from a Weibo
// share. A video that starts stops the story player; a story that starts pauses the video. The page's own
// bar stays hidden: quitting the video in the player leaves the page.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/community/MWShareView.h"
#include "app/courses/MWCoursePageCommon.h"
#include "app/courses/MWEducationPlayCell.h"
#include "app/courses/MWEducationPlayPersonView.h"
#include "app/courses/MWEducationStoryPlayer.h"
#include "app/kit/base/MWBaseTableViewController.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/player/video/ClipDeck.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Device.h"

class MWAStory;
class MWCourse;
class MWStoryPlayerAction;

class MWEducationNewInfoController : public MWBaseTableViewController,
                                     public VideoPlayerDelegate,
                                     public MWEducationPlayDelegate,
                                     public MWEducationClickDelegate,
                                     public MWNewStoryMenuViewSelectDelegate,
                                     public MWShareViewDelegate,
                                     public sdk::MessageComposeDelegate {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;

    static constexpr double kHeaderHeight = 180;
    static constexpr double kCardRowHeight = mwcourse_page::kCardRowHeight;
    static constexpr double kStoryRowHeight = mwcourse_page::kStoryRowHeight;
    static constexpr double kSectionHeaderHeight = mwcourse_page::kSectionHeaderHeight;
    // The device orientation that switches the video to full screen (landscape, home button right).
    static constexpr int32_t kOrientationLandscapeRight = ui::Device::kLandscapeHomeRight;

    MWEducationNewInfoController();
    ~MWEducationNewInfoController() override;

    const std::shared_ptr<MWCourse>& course() const { return course_; }
    void setCourse(std::shared_ptr<MWCourse> course) { course_ = std::move(course); }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }
    void setMenuView(std::shared_ptr<MWNewStoryMenuView> v) { menuView_ = std::move(v); }

    const ui::ViewPtr& headerView() const { return headerView_; }
    const std::shared_ptr<MWEducationPlayPersonView>& personView() const { return personView_; }
    // The plain screen whose view (0, 0, 320, 180) holds the video.
    const std::shared_ptr<ui::ViewController>& videoPlayer() const { return videoPlayer_; }
    const std::shared_ptr<MWStoryPlayerAction>& player() const { return stories_.player(); }
    int32_t playIndex() const { return stories_.playIndex(); }
    bool isStopPlay() const { return isStopPlay_; }

    // ---- Screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void initMyUI();
    // Pops the page when the stack holds more than one screen.
    void backButtonPress();
    void navViewBackPress();

    // ---- Video ----
    // The player quit the video (already stopped): the page leaves.
    void videoQuit() override;
    bool handlesVideoQuit() const override { return true; }
    // A video started: the story player stops.
    void stopAudio();
    // Landscape with the home button right switches the video to full screen (unless it always is).
    void deviceOrientationChange(int32_t orientation);

    // ---- Stories and the header card ----
    void clickPlay(int64_t index) override;
    void onePress(const std::shared_ptr<MWAStory>& story) override;
    void clickButton() override;
    void clickDetailInfo() override;
    void clickInfo() override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    void stopOtherPlayer();
    void updatePlayButton();
    void remoteControlNotification(const ui::Event& event);
    void shareItemClick(int tag) override;
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult result) override;

    // ---- Counting ----
    void playCount();
    void sendShareCountAction();

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {}

private:
    Stories courseStories() const;
    std::shared_ptr<MWEducationNewInfoController> self();

    std::shared_ptr<MWCourse> course_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    ui::ViewPtr headerView_;
    std::shared_ptr<MWEducationPlayPersonView> personView_;
    std::shared_ptr<ui::ViewController> videoPlayer_;
    ui::ViewPtr navView_;
    MWEducationStoryPlayer stories_;
    bool isStopPlay_ = false;
    std::vector<core::ObserverToken> observers_;
    core::ObserverToken audioStopObserver_;
};

// MWVideoPersonView: a title bar for a video course ("内容详情" on yellow). Kept for the course pages'
// family of views; no screen shows it today. Main thread only.
class MWVideoPersonView : public ui::View {
public:
    explicit MWVideoPersonView(ui::Rect frame);
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    // Nothing to refresh: the title is fixed.
    void refreshView() {}

private:
    std::shared_ptr<ui::Label> titleLabel_;
};
