#pragma once
// The riddle's answer area: three framed answer pictures (MWRiddleAnswerView) in a random order drawn from
// the shared random source. A tap on a picture posts "photoframeClicKNotification" (object: that picture);
// the area then plays the right or wrong sound, marks the pick, and after the right pick no picture takes
// touches until the next riddle (resetUI). A wrong pick can be retried on another picture.
//
// Ownership: the area owns its answer views and its sound player; the delegate is not retained.
// Thread contract: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWRiddleData;
class MWNetImageView;
namespace media {
class Player;
}

inline constexpr const char* kPhotoFrameClickNotification = "photoframeClicKNotification";

class MWRiddleAnswerView : public ui::View {
public:
    static constexpr int kLanternTag = 8600;
    static constexpr int kCorrectTag = 8700;
    static constexpr int kErrorFrameTag = 8400;
    static constexpr int kErrorMarkTag = 8500;

    explicit MWRiddleAnswerView(const ui::Rect& frame);

    void initUI();
    void resetUI();
    void initNetImage();
    void setRiddleNetImage();
    void initAnswerLabel();
    void setLabelText();
    void pressPhotoFrame();
    void guessSuccess();
    void guessError();
    void clearErrorLanter();
    void clearSuccessLantern();
    void stopLantern();

    std::string urlPicPath;
    std::string answer;
    bool isTrueAnswer = false;
    int32_t picVersion = 0;

    const std::shared_ptr<MWNetImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<ui::Label>& answerLabel() const { return answerLabel_; }

private:
    std::shared_ptr<MWNetImageView> pictureView_;
    std::shared_ptr<ui::Label> answerLabel_;
    std::vector<ui::ImagePtr> lanternImages_;
};

class MWRiddleViewDelegate {
public:
    virtual ~MWRiddleViewDelegate() = default;
    virtual void correctPhotoFrameClick() {}
};

class MWRiddleView : public ui::View {
public:
    static std::shared_ptr<MWRiddleView> initWithFrame(const ui::Rect& frame,
                                                       std::shared_ptr<MWRiddleData> riddle);
    explicit MWRiddleView(const ui::Rect& frame);
    ~MWRiddleView() override;

    void initUI();
    // Shows a (new) riddle: stops the sound, draws a new order and resets the answer views.
    void resetUI();
    void touchesPhotoFrameEvent(const core::Notification& notification);
    void playEffectIsRight(bool right);
    // A random order of 0 … count − 1 (Fisher–Yates over the shared random source).
    static std::vector<uint32_t> arrayRandomIndexByCount(uint32_t count);

    void setRiddle(std::shared_ptr<MWRiddleData> riddle) { riddle_ = std::move(riddle); }
    void setDelegate(std::weak_ptr<MWRiddleViewDelegate> d) { delegate_ = std::move(d); }
    const std::vector<std::shared_ptr<MWRiddleAnswerView>>& answerViews() const { return answers_; }
    // The sound file last played ("" before the first pick).
    const std::string& lastSoundPath() const { return lastSoundPath_; }
    // The player of the answer sound playing (or last played), into the platform's default output.
    const std::shared_ptr<media::Player>& soundPlayer() const { return soundPlayer_; }

private:
    void applyOrder();

    std::shared_ptr<MWRiddleData> riddle_;
    std::weak_ptr<MWRiddleViewDelegate> delegate_;
    std::vector<std::shared_ptr<MWRiddleAnswerView>> answers_;
    std::string wrongSoundPath_;
    std::string rightSoundPath_;
    std::string lastSoundPath_;
    std::shared_ptr<media::Player> soundPlayer_;
    core::ObserverToken clickToken_;
};
