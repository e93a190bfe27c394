#pragma once
// MWNewStoryCell: the circular-picture variant of the legacy story row. It draws the row with views of its
// own: the story picture cut to a circle on a ring, the name in bold, the duration and the second line in
// 12 points, the local mark, two playing marks, a separator and the menu button (to downloadPress, as the
// base's). The base's name, second line and local mark are hidden at every drawing, and the base's
// picture, duration and menu button are taken out of the row when it is built (a row made in code has
// none of them in the original design; the base makes them for its own lists).
//
//     auto cell = std::make_shared<MWNewStoryCell>(ui::TableViewCellStyle::Default, "Cell");
//     cell->setStoryData(story);
//     cell->setCellData();   // the base's drawing, then subClassUpdateUI fills this row's views
//
// Main thread only.
#include <memory>
#include <string>

#include "app/library/MWStoryCell.h"

class MWNewStoryCell : public MWStoryCell {
public:
    static constexpr const char* kDefaultPictureAddress = "bundle://cell_onestory_default.png";
    static constexpr const char* kCircleImage = "cell_circle_bg.png";
    static constexpr const char* kSeparatorImage = "mystory_horizon_line.png";
    static constexpr const char* kMenuImage = "get_more.png";
    static constexpr const char* kLocalImage = "cell_hasInlocal.png";
    static constexpr const char* kPlayingImage = "Story_playing_mark.png";
    static constexpr const char* kPlayingIconImage = "cell_isplaying_icon.png";
    static constexpr double kPictureRadius = 25;

    explicit MWNewStoryCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                            std::string reuseIdentifier = {});
    MWNewStoryCell(FromLayoutFile, std::string reuseIdentifier);

    // Hides the base's name, second line and local mark and shows the story in this row's views.
    void subClassUpdateUI() override;

    bool bLocal() const { return bLocal_; }
    const std::shared_ptr<MWNetImageView>& pictureView() const { return pictureView_; }
    const std::shared_ptr<ui::ImageView>& circleView() const { return circleView_; }
    const std::shared_ptr<ui::ImageView>& separatorView() const { return separatorView_; }
    const std::shared_ptr<ui::Button>& expand() const { return expand_; }
    const std::shared_ptr<ui::Label>& ownTitleLabel() const { return titleView_; }
    const std::shared_ptr<ui::Label>& ownTimeLabel() const { return timeView_; }
    const std::shared_ptr<ui::Label>& ownCategoryLabel() const { return categoryView_; }
    const std::shared_ptr<ui::ImageView>& localView() const { return localView_; }
    // The dimmed overlay (alpha 0.3, takes no touches), hidden.
    const std::shared_ptr<ui::View>& selectionView() const { return selectionView_; }
    const std::shared_ptr<ui::ImageView>& playingView() const { return playingView_; }
    const std::shared_ptr<ui::ImageView>& playingIcon() const { return playingIcon_; }

private:
    void modifyUI();

    std::shared_ptr<MWNetImageView> pictureView_;
    std::shared_ptr<ui::ImageView> circleView_;
    std::shared_ptr<ui::ImageView> separatorView_;
    std::shared_ptr<ui::Button> expand_;
    std::shared_ptr<ui::Label> titleView_;
    std::shared_ptr<ui::Label> timeView_;
    std::shared_ptr<ui::Label> categoryView_;
    std::shared_ptr<ui::ImageView> localView_;
    std::shared_ptr<ui::View> selectionView_;
    std::shared_ptr<ui::ImageView> playingView_;
    std::shared_ptr<ui::ImageView> playingIcon_;
    bool bLocal_ = false;
};
