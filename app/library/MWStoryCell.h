#pragma once
// MWStoryCell: the legacy story row of the older lists. It shows its story's picture, a menu button and,
// unless told not to, a "local" mark while the story is in the user's stories (downloaded or
// downloading). The menu button asks the row's delegate to open the list's pop-up menu.
//
//     auto cell = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, "Cell");
//     cell->setStoryDelegate(screen);   // not retained
//     cell->setStoryData(story);
//     cell->updateLocalFlag();          // again whenever the download engine's lists change
//
// Main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

class MWAStory;
class MWStoryCell;

// Optional: the row's menu button was pressed.
class MWStoryCellDownLoadPressDelegate {
public:
    virtual ~MWStoryCellDownLoadPressDelegate() = default;
    // The cell and its picture (null while it has none).
    virtual void storyCell(const std::shared_ptr<MWStoryCell>& cell, const ui::ImagePtr& image) {
        (void)cell;
        (void)image;
    }
};

class MWStoryCell : public MWBaseCell {
public:
    static constexpr const char* kLocalFlagImage = "local_flag.png";
    static constexpr const char* kMenuButtonImage = "pop_menu_expand.png";

    explicit MWStoryCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});

    const std::shared_ptr<MWAStory>& storyData() const { return storyData_; }
    void setStoryData(std::shared_ptr<MWAStory> story) { storyData_ = std::move(story); }
    std::shared_ptr<MWStoryCellDownLoadPressDelegate> storyDelegate() const { return storyDelegate_.lock(); }
    void setStoryDelegate(std::weak_ptr<MWStoryCellDownLoadPressDelegate> d) {
        storyDelegate_ = std::move(d);
    }
    bool notNeedToShowLocalFlag() const { return notNeedToShowLocalFlag_; }
    void setNotNeedToShowLocalFlag(bool v) { notNeedToShowLocalFlag_ = v; }

    // Shows the "local" mark when the download engine lists the story as local or downloading, removes it
    // otherwise; nothing while notNeedToShowLocalFlag is set.
    void updateLocalFlag();
    // The menu button's action: storyCell(this cell, its picture) to the delegate.
    void downloadPress();

    // The network picture (tagged MWBaseCell::kPictureTag), the menu button and the mark (in the cell
    // only while shown).
    const std::shared_ptr<MWNetImageView>& storyImg() const { return storyImg_; }
    const std::shared_ptr<ui::Button>& downloadBtn() const { return downloadBtn_; }
    const std::shared_ptr<ui::ImageView>& localFlag() const { return localFlag_; }

private:
    std::shared_ptr<MWAStory> storyData_;
    std::weak_ptr<MWStoryCellDownLoadPressDelegate> storyDelegate_;
    std::shared_ptr<MWNetImageView> storyImg_;
    std::shared_ptr<ui::Button> downloadBtn_;
    std::shared_ptr<ui::ImageView> localFlag_;
    bool notNeedToShowLocalFlag_ = false;
};
