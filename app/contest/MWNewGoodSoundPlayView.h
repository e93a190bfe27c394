#pragma once
// MWNewGoodSoundPlayView: the page that plays an online recording or a contest entry. The player registry
// (MWPlayerManager) creates one and reuses it; the player facade reads its record player (playAction).
// This is the least those callers need of it (the record page operations of MWNewRecordBaseController).
// Thread contract: main thread only.
#include "app/recording/MWNewRecordBaseController.h"
// The online entry page (the screen itself; built in app/contest/entry/).
#include "app/contest/entry/MWNewGoodSoundPlayViewParts.h"

class MWNewGoodSoundPlayView : public MWNewRecordBaseController, public MWEntryPageDelegates {
public:
    // Pushed without the tab bar and the system navigation bar: the page shows its own title bar.
    MWNewGoodSoundPlayView();

    // ---- The online entry page ----
    // Plays an entry of `playList` (recordIndex) through its own network record player, with the author
    // card and the counter bar, the entry's comments and the comment input, praise, share and report.
    // See app/contest/entry/MWNewGoodSoundPlayViewParts.h for the contract of each part.
    ~MWNewGoodSoundPlayView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void backDidClicked(ui::Button& sender) override;
    bool isPlaying() const override;
    void stopStory() override;
    void pauseStory() override;
    void resumeStory() override;

    const std::vector<std::shared_ptr<MWParticipatedData>>& playList() const { return entry_.playList; }
    void setPlayList(std::vector<std::shared_ptr<MWParticipatedData>> list) {
        entry_.playList = std::move(list);
    }
    int32_t recordIndex() const { return entry_.recordIndex; }
    void setRecordIndex(int32_t index) { entry_.recordIndex = index; }
    // The entry at recordIndex, or null outside the list.
    std::shared_ptr<MWParticipatedData> currentRecord() const;
    bool isGame() const { return entry_.isGame; }
    void setIsGame(bool v) { entry_.isGame = v; }
    bool isActivity() const { return entry_.isActivity; }
    void setIsActivity(bool v) { entry_.isActivity = v; }
    uint32_t gameID() const { return entry_.gameID; }
    void setGameID(uint32_t v) { entry_.gameID = v; }
    uint32_t rankId() const { return entry_.rankId; }
    void setRankId(uint32_t v) { entry_.rankId = v; }
    bool isShowReport() const { return entry_.isShowReport; }
    void setIsShowReport(bool v);
    bool isNeedPlaying() const { return entry_.isNeedPlaying; }
    void setIsNeedPlaying(bool v) { entry_.isNeedPlaying = v; }
    // A finished contest's page shows the contest counters.
    bool showsContestCounters() const { return entry_.isGame && !entry_.isActivity; }

    // Plays the current entry from the start (nothing outside the list).
    void playRecord();
    // One progress tick: with the player's progress above 0, the playback is counted once per play.
    void progressTick(double progress);
    // The time strip from the stream player (left alone while a drag goes on, unless paused).
    void updateTimeStrip();

    // The button bar and the time strip (previous/next wrap around the list, 1.0 s apart at the least).
    void playButtonPress() override;
    void nextButtonPress() override;
    void preButtonPress() override;
    // The slider let go at `point` (0…1): a seek within what is loaded.
    void drugStopAtPoint(float point) override;
    // The player's messages: the bar's state (1 playing, 2 not, 3 loading), and a stop with its reason;
    // at the end of an entry (reason 1) the next one plays.
    void playerStateChanged(int32_t barState);
    void playerStopped(int32_t reason);
    // A tap on the photos: shows or hides the bars (and the pending hide is dropped).
    void recordImageViewPress() override;
    // Hides or shows the button bar and the time strip together.
    void hideFunBar(bool hide);
    bool barsHidden() const;
    // The title bar's back button: as the back of the page (delayed calls and counter requests dropped).
    void navViewBackPress() override;
    // The title bar takes its white ground while the table is scrolled by kWhiteBarOffset or more.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // Counter bar and author card.
    void shareClicked() override;
    void praiseClicked(const ui::ViewPtr& praiseIcon) override;
    void commentClicked(const ui::ViewPtr& commentIcon) override;
    void reportButtonPress() override;
    void fingureImagePress() override;
    void shareItemClick(int tag) override;
    // An action-sheet choice of the report sheet: 0 photos, 1 audio.
    void reportChosen(int buttonIndex);
    // Comment rows.
    void fingureClick(int32_t userID) override;

    // Action answers.
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;

    // The comment input (see the parts header).
    bool openCommentInput(const std::shared_ptr<MWCommentData>& answering);
    void closeCommentInput();
    // The keyboard's notices: `keyboardHeight` 0 when it goes; the input moves with its animation's
    // duration and curve (an animation curve option).
    void keyboardWillChange(double keyboardHeight, double duration,
                            unsigned curve = ui::AnimationOptionCurveEaseInOut);
    bool sendComment(const std::string& text);
    // The comment box's typing: the Send key (a line break) sends, other text is kept within 140 units.
    bool commentTextShouldChange(ui::TextView& box, const std::string& replacement);
    // The next page of comments (the load-more footer).
    void loadMoreComments();

    // Table.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

    // What tests and the command mode look at.
    const MWEntryPageState& entryState() const { return entry_; }
    const MWEntryPageViews& entryViews() const { return views_; }
    const MWCounterBarValues& counterBar() const { return entry_.bar; }

private:
    void buildEntryViews();
    void loadComments(bool firstPage);
    void commentsArrived(const MWListInfo& info);
    void updateFooter();
    void showNoCommentLabel(bool show);
    void applyBar();
    void requestCounters(const MWParticipatedData& entry);
    void hideFunctionBarLater();
    void stepEntry(int32_t delta);
    void shareCounted();
    void postAnswered(const core::Json* answer, const core::Error* error);
    void dropCounterActions();

    MWEntryPageState entry_;
    MWEntryPageViews views_;
};
