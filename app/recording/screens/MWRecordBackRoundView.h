#pragma once
// MWRecordBackRoundView: the recording screen's sky-blue field of stars. Each meter step (updateContent)
// lights a random number of stars (2 to 8) in each of its 8 columns while the microphone hears something
// between about -24.7 dB and 0 dB of average power; quieter (or clipping) sound leaves the field unlit.
// The record image view shows it unlit behind its add-photo prompt.
//
// Thread contract: main thread only. Randomness comes from core::Random::shared().
#include <memory>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWRecordBackRoundView : public ui::View {
public:
    static constexpr int kColumns = 8;
    static constexpr int kStarNum = 7; // stars per column
    static constexpr int kPoolSize = 56;
    static constexpr double kStarSize = 30;
    static constexpr double kColumnStep = 40;
    static constexpr double kRowStep = 39;
    // LEVEL = average power × 1.7; a level at or below this, or above 0, lights nothing.
    static constexpr double kLevelFloor = -42;

    static std::shared_ptr<MWRecordBackRoundView> create(const ui::Rect& frame);
    explicit MWRecordBackRoundView(const ui::Rect& frame) : ui::View(frame) {}

    // One meter step: asks the recorder to measure, then lights the field for that level.
    void updateContent();
    // Lights the field for an average power in decibels (what updateContent does after measuring).
    void showLevel(float averagePowerDb);
    // Removes every lit star.
    void reset();

    int starNum() const { return kStarNum; }
    // Lit stars now shown.
    size_t litCount() const;
    const std::shared_ptr<ui::View>& maskView() const { return maskView_; }

private:
    void build();

    std::shared_ptr<ui::View> maskView_;
    std::vector<std::shared_ptr<ui::ImageView>> yellowStars_;
};
