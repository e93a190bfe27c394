#pragma once
// MWEducationAudioView: the small round play / pause / loading button inside a course's story row. It
// mirrors the state the row last set and turns a tap into audioPlayClick (initial or paused) or
// audioPauseClick (playing or loading); the row decides what a tap means.
//
// Thread contract: main thread only. Ownership: the delegate (the row) is not retained.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWEducationAudioViewDelegate {
public:
    virtual ~MWEducationAudioViewDelegate() = default;
    virtual void audioPlayClick() = 0;
    virtual void audioPauseClick() = 0;
};

class MWEducationAudioView : public ui::View {
public:
    // state() values.
    static constexpr int32_t kStateInitial = 0;
    static constexpr int32_t kStatePlaying = 1;
    static constexpr int32_t kStateLoading = 2;
    static constexpr int32_t kStatePaused = 3;
    static constexpr const char* kLoadingAnimationKey = "loadingAnimation";
    // The words of the accessible name, by what a tap does now: play, pause, or (while loading) pause.
    static constexpr const char* kPlayWord = "播放";
    static constexpr const char* kPauseWord = "暂停";
    static constexpr const char* kLoadingWord = "缓冲中";

    static std::shared_ptr<MWEducationAudioView> initWithFrame(ui::Rect frame);
    explicit MWEducationAudioView(ui::Rect frame);

    // Playing: the pause picture, no animation.
    void play();
    // Loading: the spinner picture turning once a second without end.
    void loading();
    // Paused: the play picture, no animation.
    void pause();
    // The tap's action: states 0, 3 and 4 send audioPlayClick, 1 and 2 audioPauseClick, others nothing.
    void playItemPressed();
    // The pictures alone show the state; the accessible name says it in words, followed by the name of
    // what the button plays ("播放 <name>"), so a tool that taps by text tells the rows apart.
    void setItemName(std::string name);
    // Freezes a layer's animations where they are (speed 0, the time offset at the current local time),
    // and lets them go on from there (speed 1, the begin time shifted by the frozen span).
    static void pauseLayer(ui::Layer& layer);
    static void resumeLayer(ui::Layer& layer);

    int32_t state() const { return state_; }
    std::shared_ptr<MWEducationAudioViewDelegate> audioDelegate() const { return audioDelegate_.lock(); }
    void setAudioDelegate(std::weak_ptr<MWEducationAudioViewDelegate> d) { audioDelegate_ = std::move(d); }
    const std::shared_ptr<ui::ImageView>& playItem() const { return playItem_; }
    const std::shared_ptr<ui::ImageView>& bgIamgeView() const { return bgIamgeView_; }
    const ui::ViewPtr& bgView() const { return bgView_; }

    void didMoveToSuperview() override;

private:
    void updateAccessibilityLabel();

    std::shared_ptr<ui::TapGestureRecognizer> tap_;
    std::string itemName_;
    int32_t state_ = kStateInitial;
    std::weak_ptr<MWEducationAudioViewDelegate> audioDelegate_;
    std::shared_ptr<ui::ImageView> playItem_;
    std::shared_ptr<ui::ImageView> bgIamgeView_;
    ui::ViewPtr bgView_;
};
