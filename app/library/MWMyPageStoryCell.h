#pragma once
// MWMyPageStoryCell: the story row of the personal library's lists (local stories, one custom list's
// stories, history, favourites): the common story row with the album line on, which shows the story's
// downloaded icon from the story folder when there is one instead of loading it from the network.
//
//     auto cell = std::make_shared<MWMyPageStoryCell>(ui::TableViewCellStyle::Default, "MWMyPageStoryCell");
//     cell->setOneDelegate(screen);     // the library screen (MWOneStoryPressDelegate) opens the story menu
//     cell->drawCell(story);
//
// Main thread only.
#include <memory>
#include <string>

#include "app/library/MWMyStroyCell.h"
#include "app/library/MWOneBookStorysCell.h"

class MWMyPageStoryCell : public MWOneBookStorysCell {
public:
    static constexpr const char* kIdentifier = "MWMyPageStoryCell";
    // The picture-only menu button's accessible text.
    static constexpr const char* kMenuLabel = "更多";

    MWMyPageStoryCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // The common drawing; then, when <id>_storyIcon exists in the story folder, the icon's network load
    // stops and that file shows instead.
    void drawCell(const std::shared_ptr<MWAStory>& story) override;
    // Hides or shows the menu button (hidden while the list is being edited).
    void setMoreButtonHide(bool hide);

    // The library screens take the menu button's presses (not retained). When set, presses go here only.
    std::shared_ptr<MWOneStoryPressDelegate> pressDelegate() const { return pressDelegate_.lock(); }
    void setOneDelegate(std::weak_ptr<MWOneStoryPressDelegate> d) { pressDelegate_ = std::move(d); }
    void pressButton() override;

private:
    std::weak_ptr<MWOneStoryPressDelegate> pressDelegate_;
};
