#pragma once
// The record pages' time strip: the elapsed time on the left, the total on the right (both "%02d:%02d")
// and between them a slider (MWNewRecordPlayProgressView) showing the loaded and the played part.
//
//     auto strip = MWRecordProgressView::create(ui::Rect(0, 300, 320, 40));
//     strip->setFunctionDelegate(page);        // hears drugStopAtPoint when a drag ends
//     strip->setTotalTime(300); strip->setCurrentTime(12); strip->setPlayProgress(0.04f);
//     strip->setNotAllowDrag(true);            // the recording screen: no touch moves the thumb
//
// A drag begins only on a touch inside the thumb while the loaded part reaches past the slider's buffer
// margin and the slider is not seeking; notAllowDrag makes the slider count as seeking, so no touch
// starts one. While a drag goes on the elapsed time shows the time under the thumb (the pages' own time
// updates wait until the drag ends). Thread contract: main thread only. The delegate is not retained.
#include <functional>
#include <memory>

#include "app/player/MWPlayerProgressView.h"
#include "app/recording/screens/MWRecordFunctionDelegate.h"
#include "platform/ui/Label.h"

class MWNewRecordPlayProgressView : public MWPlayerProgressView {
public:
    // Builds the slider with the record pictures ("p_progress_slider", "new_record_cache",
    // "new_record_bg", "new_record_progress").
    static std::shared_ptr<MWNewRecordPlayProgressView> create(const ui::Rect& frame);
    explicit MWNewRecordPlayProgressView(const ui::Rect& frame) : MWPlayerProgressView(frame) {}

    // The thumb's place as a play progress (0…1): its centre less half its width over the track less the
    // thumb's width.
    float thumbProgress() const;
    // Told of the thumb's new place after each move of a drag (the strip shows the time under it).
    void setThumbMoved(std::function<void(float progress)> moved) { thumbMoved_ = std::move(moved); }
    void touchesMoved(const ui::Touch& touch) override;

private:
    std::function<void(float)> thumbMoved_;
};

class MWRecordProgressView : public ui::View, public MWPlayerProgressDelegate {
public:
    static std::shared_ptr<MWRecordProgressView> create(const ui::Rect& frame);
    explicit MWRecordProgressView(const ui::Rect& frame) : ui::View(frame) {}

    // Ignored while a drag goes on: the elapsed time then follows the thumb.
    void setCurrentTime(int seconds);
    void setTotalTime(int seconds);
    int totalTime() const { return totalTime_; }
    // Both set the shown value at once (no easing): the pages give the real values every tick.
    void setCacheProgress(float progress);
    void setPlayProgress(float progress);
    float currentPlayProgress() const;
    float cacheProgress() const;

    bool isDrug() const { return isDrug_; }
    // The page ends a drag it has acted on (the thumb follows the play progress again).
    void setIsDrug(bool dragging);
    bool notAllowDrag() const { return notAllowDrag_; }
    void setNotAllowDrag(bool v);

    std::shared_ptr<MWRecordFunctionDelegate> functionDelegate() const { return functionDelegate_.lock(); }
    void setFunctionDelegate(std::weak_ptr<MWRecordFunctionDelegate> d) { functionDelegate_ = std::move(d); }

    // The slider's target operations.
    void progressSliderDragBegin() override;
    void progressSliderDragEnd() override;

    const std::shared_ptr<ui::Label>& currentTimeLabel() const { return currentTimeLabel_; }
    const std::shared_ptr<ui::Label>& totalTimeLabel() const { return totalTimeLabel_; }
    const std::shared_ptr<MWNewRecordPlayProgressView>& slider() const { return slider_; }

private:
    void build();
    // The elapsed time at a play progress of the total.
    void showTimeAt(float progress);

    std::shared_ptr<ui::Label> currentTimeLabel_;
    std::shared_ptr<ui::Label> totalTimeLabel_;
    std::shared_ptr<MWNewRecordPlayProgressView> slider_;
    int totalTime_ = 0;
    bool isDrug_ = false;
    bool notAllowDrag_ = false;
    std::weak_ptr<MWRecordFunctionDelegate> functionDelegate_;
};
