#include "app/recording/screens/MWRecordBackRoundView.h"

#include "app/recording/MWStoryRecorder.h"
#include "platform/core/Random.h"

std::shared_ptr<MWRecordBackRoundView> MWRecordBackRoundView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWRecordBackRoundView>(frame);
    view->build();
    return view;
}

void MWRecordBackRoundView::build() {
    setBackgroundColor(ui::Color{0.380, 0.639, 0.937, 1});
    setClipsToBounds(false);
    const double h = frame().size.height;
    const double left = (frame().size.width - (kColumns - 1) * kColumnStep - kStarSize) / 2;
    auto place = [&](int column, int row) {
        return ui::Rect(left + column * kColumnStep, h - kStarSize - 10 - row * kRowStep, kStarSize,
                        kStarSize);
    };
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kStarNum; ++r) {
            auto star = std::make_shared<ui::ImageView>(place(c, r));
            star->setImageNamed("star_bg");
            addSubview(star);
        }
    }
    maskView_ = std::make_shared<ui::View>(bounds());
    maskView_->setBackgroundColor(ui::Color::clear());
    maskView_->setUserInteractionEnabled(false);
    addSubview(maskView_);
    yellowStars_.reserve(kPoolSize);
    for (int i = 0; i < kPoolSize; ++i) {
        auto star = std::make_shared<ui::ImageView>(ui::Rect(0, 0, kStarSize, kStarSize));
        star->setImageNamed("star_shining");
        yellowStars_.push_back(star);
    }
}

void MWRecordBackRoundView::updateContent() {
    float power = -160;
    if (const auto& recorder = MWStoryRecorder::sharedInstance()->recorder()) {
        recorder->updateMeters();
        power = recorder->averagePower(0);
    }
    showLevel(power);
}

void MWRecordBackRoundView::showLevel(float averagePowerDb) {
    reset();
    const double level = double(averagePowerDb) * 1.7;
    if (level <= kLevelFloor || level > 0) return;
    const double h = frame().size.height;
    const double left = (frame().size.width - (kColumns - 1) * kColumnStep - kStarSize) / 2;
    auto random = core::Random::shared();
    size_t next = 0;
    for (int c = 0; c < kColumns; ++c) {
        const int k = int(uint32_t(random->next()) % uint32_t(kStarNum)) + 2;
        for (int r = 0; r < k && next < yellowStars_.size(); ++r) {
            auto& star = yellowStars_[next++];
            star->setFrame(
                ui::Rect(left + c * kColumnStep, h - kStarSize - 10 - r * kRowStep, kStarSize, kStarSize));
            maskView_->addSubview(star);
        }
    }
}

void MWRecordBackRoundView::reset() {
    for (auto& star : yellowStars_) {
        if (star->superview()) star->removeFromSuperview();
    }
}

size_t MWRecordBackRoundView::litCount() const {
    return maskView_->subviews().size();
}
