#pragma once
// MWEducationPlayController: the page of an audio course. It plays the course's own audio through a player
// instance of its own (flag 2, "larkPlayer"), shows the course picture with a large play button and a
// progress bar over a list whose first row is the course's header card and whose next rows are the
// course's stories, which play in a second player instance of the page (flag 3, see MWEducationStoryPlayer).
// It keeps the daily count of started courses in "education.plist" of the story folder and reports the
// previous day's count at the first course start of a later day.
//
//     for (auto& s : course->courseArray()) s->setIsPlaying(false);
//     auto page = std::make_shared<MWEducationPlayController>();
//     page->setCourse(course);
//     page->setIsNeedPlaying(true);
//     page->setIsfirstPlay(true);
//     navigationController->pushViewController(page, true);
//
// The first appearance only prepares the page and silences the other players; the course audio starts
// when the user presses play. Starting a story stops the course audio and starting the course audio stops
// the story. While the page exists it holds the remote controls (otherPlayerBegin ... otherPlayerEnd) and
// both players are registered with the player facade, which may pause them.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/community/MWShareView.h"
#include "app/courses/MWCoursePageCommon.h"
#include "app/courses/MWEducationFuctionView.h"
#include "app/courses/MWEducationPlayCell.h"
#include "app/courses/MWEducationPlayPersonView.h"
#include "app/courses/MWEducationStoryPlayer.h"
#include "app/kit/common/MWNewStoryMenuView.h"
#include "app/player/MWNormalPlayingProgressView.h"
#include "app/protocol/MWNetImageView.h"
#include "app/recording/MWNewRecordBaseController.h"
#include "app/recording/screens/MWNewRecordNavView.h"
#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PropertyList.h"
#include "platform/ui/TableView.h"

class MWAStory;
class MWCourse;
class MWStoryPlayerAction;

// The table's data source and delegate come with the list screen under the record play base.
class MWEducationPlayController : public MWNewRecordBaseController,
                                  public MWPlayerFunctionDelegate,
                                  public MWEducationPlayDelegate,
                                  public MWEducationClickDelegate,
                                  public MWShareViewDelegate,
                                  public MWNormalPlayingProgressViewDelegate,
                                  public MWNewStoryMenuViewSelectDelegate,
                                  public MWNetImageViewDelegate,
                                  public MWNewRecordNavViewDelegate,
                                  public sdk::MessageComposeDelegate {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;

    // The daily course count's file in the story folder.
    static constexpr const char* kEducationFileName = "education.plist";
    static constexpr double kHeaderHeight = 180;
    static constexpr double kCardRowHeight = mwcourse_page::kCardRowHeight;
    static constexpr double kStoryRowHeight = mwcourse_page::kStoryRowHeight;
    static constexpr double kSectionHeaderHeight = mwcourse_page::kSectionHeaderHeight;
    // The part of a course picture the header shows, in the picture's pixels.
    static inline const ui::Rect kCoursePictureCut{0, 110, 640, 360};

    MWEducationPlayController();
    ~MWEducationPlayController() override;

    // Makes the course screens open these pages (MWCoursePageRouter): an audio course this page, told to
    // prepare on its first appearance and to start only on play; any other course the video course page.
    // Called once at start-up; again is harmless.
    static void registerPageMakers();

    // ---- Properties ----
    const std::shared_ptr<MWCourse>& course() const { return course_; }
    void setCourse(std::shared_ptr<MWCourse> course) { course_ = std::move(course); }
    bool isNeedPlaying() const { return isNeedPlaying_; }
    void setIsNeedPlaying(bool v) { isNeedPlaying_ = v; }
    bool isfirstPlay() const { return isfirstPlay_; }
    void setIsfirstPlay(bool v) { isfirstPlay_ = v; }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }
    void setMenuView(std::shared_ptr<MWNewStoryMenuView> v) { menuView_ = std::move(v); }

    // ---- Views and players (null before viewDidLoad / before a start) ----
    const ui::ViewPtr& headerView() const { return headerView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MWEducationPlayPersonView>& personView() const { return personView_; }
    const std::shared_ptr<MWEducationFuctionView>& eductionFunctionView() const { return functionView_; }
    const std::shared_ptr<MWNormalPlayingProgressView>& normalProgressView() const { return progressView_; }
    const std::shared_ptr<MWNetImageView>& educationView() const { return educationView_; }
    // The page's own bar (the system bar stays hidden on this page).
    const std::shared_ptr<MWNewRecordNavView>& navView() const { return navView_; }
    const std::shared_ptr<MWStoryPlayerAction>& larkPlayer() const { return larkPlayer_; }
    const std::shared_ptr<MWStoryPlayerAction>& player() const { return stories_.player(); }
    int32_t playIndex() const { return stories_.playIndex(); }
    int32_t actionState() const { return actionState_; }

    // ---- Screen ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void initMyUI();
    // The navigation bar's back button: pops the page (the players keep going until the page is gone).
    void navViewBackPress() override;

    // ---- Course audio ----
    // Prepares the header; unless this is the first preparation, starts the course audio (stopping the
    // story), reports the start and records it in the daily count.
    void playRecord();
    // The play bar and the picture: play-pause of a started course player, else playRecord.
    void playButtonPress() override;
    // The bar has no next, previous or slider.
    void nextButtonPress() override {}
    void preButtonPress() override {}
    void drugStopAtPoint(double) override {}
    void stopLarkPlayer();
    void stopOtherPlayer();
    void updatePlayButton();
    void updateProgressView();
    void onProgressView(MWNormalPlayingProgressView& view, double seconds) override;

    // ---- Stories and the header card (the views' delegate operations) ----
    void clickPlay(int64_t index) override;
    void onePress(const std::shared_ptr<MWAStory>& story) override;
    // Share: the event, then the share panel.
    void clickButton() override;
    // The introduction card: the course detail text page.
    void clickDetailInfo() override;
    // The specialist card: stops both players and opens the specialist's courses.
    void clickInfo() override;
    void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) override;
    void remoteControlNotification(const ui::Event& event);
    // The share panel's target (889 ... 895); each sharer that went ahead is reported with its label.
    void shareItemClick(int tag) override;
    // The text-message composer ended: a sent message counts as a share.
    void messageComposeDidFinish(sdk::MessageComposer& composer, sdk::MessageComposeResult result) override;

    // ---- Counting ----
    // A counted course play (the servant's "listenCourse" answer): one more play on the card.
    void playCount();
    // A share went out.
    void sendShareCountAction();

    // ---- Daily course count ----
    // The dictionary in "education.plist", or nothing when the file is missing or unreadable.
    static std::optional<core::Json> getEducationList();
    // Records that the course story `storyID` (the negated course id) was started now; at the first start
    // of a later day reports the number of courses of the day recorded before and starts the day afresh.
    static void startAction(int64_t storyID);

    // ---- Table ----
    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;

    // ---- Course picture ----
    void netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) override;

private:
    Stories courseStories() const;
    void buildCoursePicture();
    // Shows the header's cut of `picture` (kCoursePictureCut); a picture too small for any of it shows
    // whole.
    void showCoursePictureCut(const ui::ImagePtr& picture);
    void observe();

    std::shared_ptr<MWCourse> course_;
    bool isNeedPlaying_ = false;
    bool isfirstPlay_ = false;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    int32_t actionState_ = 0;

    ui::ViewPtr headerView_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWEducationPlayPersonView> personView_;
    std::shared_ptr<MWEducationFuctionView> functionView_;
    std::shared_ptr<MWNormalPlayingProgressView> progressView_;
    std::shared_ptr<MWNetImageView> educationView_;
    std::shared_ptr<MWNewRecordNavView> navView_;
    std::shared_ptr<MWStoryPlayerAction> larkPlayer_;
    MWEducationStoryPlayer stories_;
    bool holdsRemoteControls_ = false;
    std::vector<core::ObserverToken> observers_;
};
