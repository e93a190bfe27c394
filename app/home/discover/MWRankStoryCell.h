#pragma once
// The rows of the rank lists and their two small views.
//
// - MWGetRankNumView::rankViewFrame(frame, num): the rank-number badge made of digit pictures (17 by 25,
//   centred vertically): the units digit "ranklist_white_%d" for ranks 1 to 3 and "ranklist_%d" otherwise;
//   one digit centred below 10, else the tens digit at x 8 and the units at x 24; nothing above 99.
// - MWRankStoryCell: the badge, the cover, the title, "播放%d次", the local mark (the play count then moves
//   20 points right), the playing icon while the story plays, and the menu button (onePress to the
//   delegate, not retained).
//
// Threads: main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "app/library/MWOneBookStorysCell.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWAStory;

class MWGetRankNumView {
public:
    MWGetRankNumView() = delete;
    static std::shared_ptr<ui::View> rankViewFrame(const ui::Rect& frame, int num);
    // The digit pictures' names of a rank, left to right (empty above 99).
    static std::vector<std::string> digitNames(int num);
};

class MWRankStoryCell : public MWBaseCell {
public:
    static constexpr const char* kIdentifier = "MWRankStoryCell";
    MWRankStoryCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setCellStory(const std::shared_ptr<MWAStory>& story);
    const std::shared_ptr<MWAStory>& cellStory() const { return story_; }
    void setOneDelegate(std::weak_ptr<MWOneBookStoryDelete> d) { oneDelegate_ = std::move(d); }

    const std::shared_ptr<ui::View>& rankView() const { return rankView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::ImageView>& localMark() const { return localMark_; }
    const std::shared_ptr<ui::ImageView>& playingIcon() const { return playingIcon_; }
    const std::shared_ptr<ui::Button>& menuButton() const { return menuButton_; }

private:
    std::shared_ptr<MWAStory> story_;
    std::weak_ptr<MWOneBookStoryDelete> oneDelegate_;
    std::shared_ptr<ui::View> rankView_;
    std::shared_ptr<MWNetImageView> cover_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::ImageView> localMark_;
    std::shared_ptr<ui::ImageView> playingIcon_;
    std::shared_ptr<ui::Button> menuButton_;
    bool menuButtonWired_ = false; // the handler needs the cell's shared pointer, so it is set on first use
};
