/*
 * Builds three answer tiles, shuffles a riddle's answers over them and reacts to the pick. A tap
 * runs pressPhotoFrame on its tile, which posts the click notification and draws its own right or
 * wrong marks; the area observes that notification and looks after the sound, the locks and the
 * other tiles' marks. The tile's public fields link the two: applyOrder fills them and the tile's
 * resetUI turns them into picture and text, so applyOrder has to come first. For a new riddle,
 * call setRiddle and then resetUI on the area.
 */
#include "app/companion/riddles/MWRiddleView.h"

#include "app/companion/riddles/MWRiddleData.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Random.h"
#include "platform/core/ThreadChecker.h"
#include "platform/media/AudioSink.h"
#include "platform/media/Player.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

// The answer picture kind of the picture address suffixes.
constexpr int kRiddleAnswerPictureType = 16;

// The tag is the handle by which the clear methods find the picture again, as no member keeps it.
std::shared_ptr<ui::ImageView> riddleViewPicture(const std::string& name, const ui::Rect& frame, int tag) {
    auto view = std::make_shared<ui::ImageView>(frame);
    view->setImageNamed(name);
    view->setTag(tag);
    return view;
}

} // namespace

// ---- MWRiddleAnswerView ----

MWRiddleAnswerView::MWRiddleAnswerView(const ui::Rect& frame) : ui::View(frame) {}

// Layers from the bottom up: picture, dark strip, answer text, photo frame. Needs a shared_ptr
// owner already in place because of shared_from_this, so it cannot run from the constructor.
void MWRiddleAnswerView::initUI() {
    initNetImage();
    auto strip = std::make_shared<ui::View>(ui::Rect(28, 97, 95, 20));
    strip->setBackgroundColor(ui::Color::black());
    strip->setAlpha(0.5);
    addSubview(strip);
    initAnswerLabel();
    auto frame = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 150, 150));
    frame->setImageNamed("photoframe.png");
    addSubview(frame);
    // The tap is the whole tile's, the picture's size: a finger on the answer's name or its strip picks
    // the answer as one on the picture does (with the recogniser on the picture alone, the strip took
    // those touches and nothing happened).
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addTarget(std::static_pointer_cast<MWRiddleAnswerView>(shared_from_this()),
                   &MWRiddleAnswerView::pressPhotoFrame);
    pictureView_->setUserInteractionEnabled(true);
    addGestureRecognizer(tap);
    // The frame picture lies over the picture: touches pass through it to the picture.
    frame->setUserInteractionEnabled(false);
    // Loads lentern1.png to lentern7.png once for guessSuccess; a picture that is not found is
    // skipped, which leaves a shorter sequence.
    for (int i = 1; i <= 7; ++i) {
        if (auto image = ui::Image::named("lentern" + std::to_string(i) + ".png"))
            lanternImages_.push_back(image);
    }
}

void MWRiddleAnswerView::initNetImage() {
    pictureView_ = std::make_shared<MWNetImageView>(ui::Rect(0, 0, 150, 150));
    addSubview(pictureView_);
}

// Same rectangle as the strip, but a separate view added after it, so the strip's half
// transparency does not dim the text.
void MWRiddleAnswerView::initAnswerLabel() {
    answerLabel_ = std::make_shared<ui::Label>(ui::Rect(28, 97, 95, 20));
    answerLabel_->setTextAlignment(ui::TextAlignment::Center);
    answerLabel_->setTextColor(ui::Color::whiteColor());
    answerLabel_->setBackgroundColor(ui::Color::clear());
    answerLabel_->setUserInteractionEnabled(false);
    addSubview(answerLabel_);
}

// Undoes the lock and the marks of the last pick, then shows what the public fields hold now.
void MWRiddleAnswerView::resetUI() {
    setUserInteractionEnabled(true);
    clearErrorLanter();
    clearSuccessLantern();
    setRiddleNetImage();
    setLabelText();
}

// Drops the previous riddle's picture first. The path is set last, when the default picture and
// the suffix are in place.
void MWRiddleAnswerView::setRiddleNetImage() {
    pictureView_->unsetImage();
    pictureView_->setDefaultImage(MWNetImageView::cachedBundleImage("bundle://riddle_default.png"));
    pictureView_->setSuffix(MWUtilityClass::getPicSuffix(kRiddleAnswerPictureType, picVersion));
    pictureView_->setUrlPath(urlPicPath);
}

void MWRiddleAnswerView::setLabelText() {
    answerLabel_->setFont(ui::Font::boldSystem(20));
    answerLabel_->setText(answer);
}

// A locked tile ignores the call, so a wrong pick cannot gather a second set of marks. The local
// self keeps the tile alive until its marks are added, even if an observer lets go of the area.
void MWRiddleAnswerView::pressPhotoFrame() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!isUserInteractionEnabled()) return;
    auto self = std::static_pointer_cast<MWRiddleAnswerView>(shared_from_this());
    core::NotificationCenter::defaultCenter().post(kPhotoFrameClickNotification, self);
    if (isTrueAnswer) {
        guessSuccess();
    } else {
        guessError();
    }
}

// The lantern covers the whole tile and the correct mark is added after it, so the mark stays on
// top.
void MWRiddleAnswerView::guessSuccess() {
    auto lantern = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 150, 150));
    lantern->setTag(kLanternTag);
    lantern->setAnimationImages(lanternImages_);
    lantern->setAnimationDuration(5.0);
    lantern->setAnimationRepeatCount(0);
    addSubview(lantern);
    lantern->startAnimating();
    addSubview(riddleViewPicture("riddle_correct.png", ui::Rect(90, 90, 47, 47), kCorrectTag));
}

void MWRiddleAnswerView::guessError() {
    addSubview(riddleViewPicture("lentern.png", ui::Rect(0, 0, 150, 150), kErrorFrameTag));
    addSubview(riddleViewPicture("riddle_error.png", ui::Rect(90, 90, 47, 47), kErrorMarkTag));
}

// viewWithTag gives one view at a time, so the loop repeats until no view with that tag is left.
void MWRiddleAnswerView::clearErrorLanter() {
    for (int tag : {kErrorFrameTag, kErrorMarkTag})
        while (auto v = viewWithTag(tag))
            v->removeFromSuperview();
}

// Does nothing when the tile has no lantern, so it can be called at any time after a pick or
// before one.
void MWRiddleAnswerView::stopLantern() {
    if (auto lantern = std::dynamic_pointer_cast<ui::ImageView>(viewWithTag(kLanternTag)))
        lantern->stopAnimating();
}

void MWRiddleAnswerView::clearSuccessLantern() {
    // Has to come before the removal: the lantern is found by its tag, which no longer works once
    // it has left the tile.
    stopLantern();
    for (int tag : {kLanternTag, kCorrectTag})
        while (auto v = viewWithTag(tag))
            v->removeFromSuperview();
}

// ---- MWRiddleView ----

std::shared_ptr<MWRiddleView> MWRiddleView::initWithFrame(const ui::Rect& frame,
                                                          std::shared_ptr<MWRiddleData> riddle) {
    // The riddle is set before initUI, which already deals out its answers. initUI also needs the
    // shared_ptr made here.
    auto view = std::make_shared<MWRiddleView>(frame);
    view->setRiddle(std::move(riddle));
    view->initUI();
    return view;
}

MWRiddleView::MWRiddleView(const ui::Rect& frame)
    : ui::View(frame), wrongSoundPath_(core::AppFolders::bundleResource("answerWrong.mp3")),
      rightSoundPath_(core::AppFolders::bundleResource("answerRight.mp3")) {}

// Others may hold the player through soundPlayer() and keep it alive, so it is paused rather than
// just released.
MWRiddleView::~MWRiddleView() {
    if (soundPlayer_) soundPlayer_->pause();
}

std::vector<uint32_t> MWRiddleView::arrayRandomIndexByCount(uint32_t count) {
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i)
        order[i] = i;
    auto random = core::Random::shared();
    // For count 3, k takes the values 2 and 1. Drawing 0 both times turns {0, 1, 2} into {2, 1, 0}
    // and then {1, 2, 0}. A count of 0 or 1 draws nothing.
    for (uint32_t k = count; k-- > 1;)
        std::swap(order[k], order[random->below(k + 1)]);
    return order;
}

// Call it once per area: a second call would append three more tiles, while applyOrder draws an
// order for three. The third tile starts at y 130, above the lower edge of the other two, and is
// added last, so it lies over them.
void MWRiddleView::initUI() {
    const ui::Rect frames[3] = {ui::Rect(0, 0, 150, 150), ui::Rect(160, 0, 150, 150),
                                ui::Rect(80, 130, 150, 150)};
    const double turns[3] = {-0.2, 0.2, 0};
    for (int i = 0; i < 3; ++i) {
        auto answer = std::make_shared<MWRiddleAnswerView>(frames[i]);
        if (turns[i] != 0) answer->setTransform(ui::AffineTransform::rotation(turns[i]));
        answers_.push_back(answer);
    }
    applyOrder();
    for (const auto& answer : answers_) {
        answer->initUI();
        answer->resetUI();
        addSubview(answer);
    }
    // The observer holds the area weakly, so the registration does not keep it alive.
    std::weak_ptr<MWRiddleView> weak = std::static_pointer_cast<MWRiddleView>(shared_from_this());
    clickToken_ = core::NotificationCenter::defaultCenter().addObserver(
        kPhotoFrameClickNotification, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->touchesPhotoFrameEvent(n);
        });
}

// Tile i receives answer order[i]. With order {2, 0, 1} and correct index 0, the second tile gets
// picture 0 and is the right one. Entries missing from a list become empty strings, and a correct
// index above 2 leaves no tile right.
void MWRiddleView::applyOrder() {
    const auto order = arrayRandomIndexByCount(3);
    const std::vector<std::string> none;
    const auto& pics = riddle_ ? riddle_->riddleAnswerPics() : none;
    const auto& texts = riddle_ ? riddle_->riddleAnswerStrs : none;
    const uint32_t right = riddle_ ? riddle_->correctAnswerIndex() : 0;
    for (size_t i = 0; i < answers_.size(); ++i) {
        const uint32_t k = order[i];
        answers_[i]->urlPicPath = k < pics.size() ? pics[k] : std::string();
        answers_[i]->answer = k < texts.size() ? texts[k] : std::string();
        answers_[i]->isTrueAnswer = k == right;
        answers_[i]->picVersion = riddle_ ? riddle_->picVersion : 0;
    }
}

void MWRiddleView::resetUI() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (soundPlayer_) soundPlayer_->pause();
    applyOrder();
    for (const auto& answer : answers_)
        answer->resetUI();
}

void MWRiddleView::touchesPhotoFrameEvent(const core::Notification& notification) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // The notification's object is compared by address with the area's own tiles, so no cast of
    // the object is needed.
    const auto picked = std::find_if(answers_.begin(), answers_.end(), [&](const auto& a) {
        return static_cast<const void*>(a.get()) == notification.object.identity();
    });
    if (picked == answers_.end()) return; // another riddle area's picture
    // Unlocks an earlier wrong pick and wipes its marks. After a wrong A and then a wrong B, A can
    // be tapped again and B is the locked one.
    for (const auto& answer : answers_) {
        answer->setUserInteractionEnabled(true);
        if (answer != *picked) answer->clearErrorLanter();
    }
    if (!(*picked)->isTrueAnswer) {
        playEffectIsRight(false);
        (*picked)->setUserInteractionEnabled(false);
        return;
    }
    playEffectIsRight(true);
    for (const auto& answer : answers_)
        answer->setUserInteractionEnabled(false);
    // The tiles are locked before the delegate is told, so a resetUI made from that call leaves
    // them enabled.
    if (auto d = delegate_.lock()) d->correctPhotoFrameClick();
}

void MWRiddleView::playEffectIsRight(bool right) {
    // A new pick cuts off the sound of the one before, so two answer sounds do not overlap.
    if (auto old = std::exchange(soundPlayer_, nullptr)) old->pause();
    lastSoundPath_ = right ? rightSoundPath_ : wrongSoundPath_;
    soundPlayer_ = media::Player::create(media::PlayerItem::withUrl(lastSoundPath_));
    // A player decodes sound only for a sink: the platform's output (the speakers on a desktop).
    soundPlayer_->setAudioSink(media::makeDefaultSink());
    soundPlayer_->play();
}
