#pragma once
// MWOneBookStorysCell: the common story row of the story lists: the story's icon, its name, optionally the
// album line and the age range, the playing mark and the local mark, and a menu button at the right end
// that hands the row's story to the menu delegate.
//
//     auto cell = std::make_shared<MWOneBookStorysCell>(ui::TableViewCellStyle::Default,
//     "MWOneBookStorysCell"); cell->setShowCategoryName(true); cell->setOneDelegate(screen);      // answers
//     onePress(story) cell->drawCell(story);
//
// Ownership: the cell keeps the story it draws; the delegate is not retained. Main thread only.
#include <memory>
#include <string>

#include "app/protocol/MWNetImageView.h"
#include "app/shell/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWAStory;

// Told when the menu button of a story row is pressed.
class MWOneBookStorysCellDelegate {
public:
    virtual ~MWOneBookStorysCellDelegate() = default;
    virtual void onePress(const std::shared_ptr<MWAStory>& story) { (void)story; }
};

class MWOneBookStorysCell : public MWBaseCell {
public:
    static constexpr const char* kDefaultIconName = "cell_onestory_default.png";
    static constexpr const char* kPlayingMarkName = "cell_playing_icon.png";
    static constexpr const char* kLocalMarkName = "cell_local_flag.png";
    static constexpr const char* kMoreButtonName = "cell_more_btn.png";

    MWOneBookStorysCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Shows the story: icon, name, album line (when showCategoryName and the story has a non-empty
    // categoryName), age range (when showAge), playing mark (isPlaying), local mark (when showLocalFlag).
    virtual void drawCell(const std::shared_ptr<MWAStory>& story);

    const std::shared_ptr<MWAStory>& story() const { return story_; }
    bool showCategoryName() const { return showCategoryName_; }
    void setShowCategoryName(bool v) { showCategoryName_ = v; }
    bool showAge() const { return showAge_; }
    void setShowAge(bool v) { showAge_ = v; }
    bool showLocalFlag() const { return showLocalFlag_; }
    void setShowLocalFlag(bool v) { showLocalFlag_ = v; }
    std::shared_ptr<MWOneBookStorysCellDelegate> oneDelegate() const { return oneDelegate_.lock(); }
    void setOneDelegate(std::weak_ptr<MWOneBookStorysCellDelegate> d) { oneDelegate_ = std::move(d); }

    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& categoryLabel() const { return categoryLabel_; }
    const std::shared_ptr<ui::Label>& ageLabel() const { return ageLabel_; }
    const std::shared_ptr<ui::ImageView>& playingMark() const { return playingMark_; }
    const std::shared_ptr<ui::ImageView>& localMark() const { return localMark_; }
    const std::shared_ptr<ui::Button>& moreButton() const { return moreButton_; }

    // The menu button's action: onePress(story) to the delegate.
    virtual void moreButtonPressed();

private:
    std::shared_ptr<MWAStory> story_;
    bool showCategoryName_ = false;
    bool showAge_ = false;
    bool showLocalFlag_ = false;
    std::weak_ptr<MWOneBookStorysCellDelegate> oneDelegate_;
    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> categoryLabel_;
    std::shared_ptr<ui::Label> ageLabel_;
    std::shared_ptr<ui::ImageView> playingMark_;
    std::shared_ptr<ui::ImageView> localMark_;
    std::shared_ptr<ui::Button> moreButton_;
};
