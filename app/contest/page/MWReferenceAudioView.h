#pragma once
// The reference-recordings page of a contest page (a contest with hasHot): up to 20 stories from 536, each
// row with a play / pause / loading button; one recording plays at a time, in place, through the page's
// contest audio player manager (a fresh one on each appearance; leaving the page stops it).
//
// The page asks the server only when it appears with nothing listed (or on a tap of its error view); the
// list is kept in memory by MWHotRecommendAction. Failures: a tappable error view while nothing is shown
// (nothing for the server's code 41), a toast otherwise; an empty list shows an empty table. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/contest/MWGVMatchPlayerManager.h"
#include "app/contest/page/MWGVBaseView.h"
#include "app/contest/page/MWHotRecommendAction.h"
#include "app/protocol/transport/MWMatchData.h"
#include "platform/ui/ImageView.h"

class MWNetImageView;

class MWHotAudioViewDelegate {
public:
    virtual ~MWHotAudioViewDelegate() = default;
    virtual void audioPlayClick() {}
    virtual void audioPauseClick() {}
};

// The row's button: state 0 idle, 1 playing, 2 loading, 3 paused.
class MWHotAudioView : public ui::View {
public:
    static constexpr const char* kLoadingAnimationKey = "loadingAnimation";
    // The accessible words of the picture-only button: what a tap does in the current state.
    static constexpr const char* kPlayName = "播放";
    static constexpr const char* kPauseName = "暂停";
    explicit MWHotAudioView(ui::Rect frame);
    static std::shared_ptr<MWHotAudioView> create(ui::Rect frame);

    int state() const { return state_; }
    void setAudioDelegate(std::weak_ptr<MWHotAudioViewDelegate> d) { audioDelegate_ = std::move(d); }
    const std::shared_ptr<ui::ImageView>& playItem() const { return playItem_; }
    const std::shared_ptr<ui::ImageView>& bgIamgeView() const { return bgIamgeView_; }
    const std::string& playImageName() const { return playImageName_; }

    void tap();
    void play();
    void loading();
    void pause();

private:
    void setImages(const std::string& ring, const std::string& button);

    int state_ = 0;
    std::shared_ptr<ui::ImageView> playItem_;
    std::shared_ptr<ui::ImageView> bgIamgeView_;
    std::string playImageName_;
    std::weak_ptr<MWHotAudioViewDelegate> audioDelegate_;
};

class MWHotRecommendCellDelegate {
public:
    virtual ~MWHotRecommendCellDelegate() = default;
    virtual void hotAudioPlay(int row) { (void)row; }
    virtual void hotAudioPause(int row) { (void)row; }
};

class MWHotRecommendCell : public ui::TableViewCell, public MWHotAudioViewDelegate {
public:
    explicit MWHotRecommendCell(const std::string& reuseIdentifier);
    static std::shared_ptr<MWHotRecommendCell> create(const std::string& reuseIdentifier);

    const std::shared_ptr<MWAStory>& storyData() const { return storyData_; }
    void setStoryData(std::shared_ptr<MWAStory> s) { storyData_ = std::move(s); }
    int audioState() const { return audioState_; }
    void setAudioState(int s) { audioState_ = s; }
    void setCellDelegate(std::weak_ptr<MWHotRecommendCellDelegate> d) { cellDelegate_ = std::move(d); }
    const std::shared_ptr<MWHotAudioView>& audioView() const { return audioView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& speakerLabel() const { return speakerLabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::ImageView>& playingMarker() const { return playingMarker_; }

    void updateCell();
    void updateAudioState();
    void audioPlayClick() override;
    void audioPauseClick() override;

private:
    void build();

    std::shared_ptr<MWAStory> storyData_;
    int audioState_ = 0;
    std::weak_ptr<MWHotRecommendCellDelegate> cellDelegate_;
    std::shared_ptr<MWNetImageView> icon_;
    std::shared_ptr<ui::ImageView> playingMarker_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> speakerLabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<MWHotAudioView> audioView_;
    core::ObserverToken becameActive_;
};

class MWReferenceAudioView : public MWGVBaseView,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public MWBaseActionDelegate,
                             public MWEmptyViewTouchDelegate,
                             public MWHotRecommendCellDelegate,
                             public MatchPlayerManagerDelegate {
public:
    static constexpr double kRowHeight = 70;

    MWReferenceAudioView(ui::Rect frame, std::shared_ptr<MWMatchData> data);
    static std::shared_ptr<MWReferenceAudioView> initWithFrame(ui::Rect frame,
                                                               std::shared_ptr<MWMatchData> data);

    const std::shared_ptr<MWMatchData>& businessdata() const { return businessdata_; }
    const std::vector<std::shared_ptr<MWAStory>>& items() const { return items_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<MWGVMatchPlayerManager>& playerManager() const { return playerManager_; }
    bool hasOutstandingRequest() const;
    std::shared_ptr<MWHotRecommendCell> cellAtRow(int row);

    void didAppear() override;
    void didDisappear() override;
    void sendAction();
    void onAction(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void onAction(const std::shared_ptr<MWBaseAction>& action, const core::Error& error) override;
    void touchEmptyView() override;
    void hotAudioPlay(int row) override;
    void hotAudioPause(int row) override;
    void playerWaitingWithIndex(int32_t index) override { setRowState(index, 1); }
    void playerPlayingWithIndex(int32_t index) override { setRowState(index, 2); }
    void playerStoppedWithIndex(int32_t index) override { setRowState(index, 4); }
    // A story as the player's audio: low quality on a mobile network, high quality otherwise.
    static MWNetAudioData converData(const std::shared_ptr<MWAStory>& story);

    int numberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void reloadList() override;

private:
    void setRowState(int row, int state);
    // Hands the row's recording to the player manager (a tap plays, pauses or resumes it); false for a
    // row out of the list.
    bool checkPlayRow(int row);
    void releaseAction();

    std::shared_ptr<MWMatchData> businessdata_;
    std::vector<std::shared_ptr<MWAStory>> items_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<MWHotRecommendAction> action_;
    bool actionAnswered_ = false;
    std::shared_ptr<MWGVMatchPlayerManager> playerManager_;
};
