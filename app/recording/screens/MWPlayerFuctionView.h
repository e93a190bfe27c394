#pragma once
// MWPlayerFuctionView: the record pages' button bar: previous, play and next on a stretched background.
// setButton shows 1 playing (pause picture), 2 not playing (play picture) or 3 loading (pause picture and
// a turning ring, animation key "loadingAnimation"); the state is applied again when the application
// returns to the foreground, so a ring turns again. Taps go to the function delegate (not retained).
// Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWPlayerFuctionView : public ui::View {
public:
    static constexpr const char* kLoadingAnimationKey = "loadingAnimation";
    // The buttons' accessible texts (their pictures carry the words).
    static constexpr const char* kPreviousLabel = "上一个";
    static constexpr const char* kNextLabel = "下一个";
    static constexpr const char* kPlayLabel = "播放";
    static constexpr const char* kPauseLabel = "暂停";

    static std::shared_ptr<MWPlayerFuctionView> create(const ui::Rect& frame);
    explicit MWPlayerFuctionView(const ui::Rect& frame) : ui::View(frame) {}

    void setButton(int32_t type);
    int32_t buttonType() const { return buttonType_; }
    void prePress();
    void playPress();
    void nextPress();

    std::shared_ptr<MWRecordFunctionDelegate> functionDelegate() const { return functionDelegate_.lock(); }
    void setFunctionDelegate(std::weak_ptr<MWRecordFunctionDelegate> d) { functionDelegate_ = std::move(d); }
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    const std::shared_ptr<ui::ImageView>& ringView() const { return ringView_; }

private:
    void build();

    std::shared_ptr<ui::Button> preButton_;
    std::shared_ptr<ui::Button> playButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::ImageView> ringView_;
    int32_t buttonType_ = 2;
    std::weak_ptr<MWRecordFunctionDelegate> functionDelegate_;
    core::ObserverToken foregroundToken_;
};
