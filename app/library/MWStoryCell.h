#pragma once
// MWStoryCell: the legacy story row of the older lists. It shows its story's picture, the name and a second
// line (the speaker, or the album name and the speaker) with the list's search keyword highlighted, the
// duration, a "new" mark, a playing mark, a menu button and, unless told not to, a "local" mark while the
// story is in the user's stories (downloaded or downloading). The menu button asks the row's delegate to
// open the list's pop-up menu.
//
//     auto cell = std::make_shared<MWStoryCell>(ui::TableViewCellStyle::Default, "Cell");
//     cell->setStoryDelegate(screen);   // not retained
//     cell->setStoryData(story);
//     cell->setKeyword(searchText);     // before setCellData: the labels are made there
//     cell->setCellData();              // on every reuse: it sets every visible part
//     cell->updateLocalFlag();          // again whenever the download engine's lists change
//
// The name and second line are new labels on every configurateCell (GWLabel makes them with the keyword
// of that moment): hold titleLabel() no longer than the drawing. The marks are the content view's
// subviews tagged kNewFlagTag and kPlayingFlagTag, made on the first drawing and shown or hidden after.
//
// Main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/AttributedLabel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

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
    static constexpr const char* kNewFlagImage = "newFlag.png";
    static constexpr const char* kPlayingFlagImage = "Story_playing_mark.png";
    static constexpr const char* kDefaultPictureAddress = "bundle://story_cell_default.png";
    static constexpr const char* kNoIconAddress = "bundle://storyDefaultIcon.png";
    // The picture kind whose name suffix the row's picture carries.
    static constexpr int kIconPictureType = 8;
    static constexpr int kNewFlagTag = 1998;
    static constexpr int kPlayingFlagTag = 2012;
    static ui::Rect titleFrame() { return ui::Rect(70, 10, 165, 22); }
    static ui::Rect categoryFrame() { return ui::Rect(70, 25, 142, 30); }
    static ui::Rect newFlagFrame() { return ui::Rect(18, 1, 22, 21); }
    static ui::Rect playingFlagFrame() { return ui::Rect(22, 22, 18, 18); }

    // Made in code (initWithStyle:reuseIdentifier:).
    explicit MWStoryCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                         std::string reuseIdentifier = {});
    // Made from a layout file (initWithCoder:): as in code, with a plain button behind the content.
    struct FromLayoutFile {};
    MWStoryCell(FromLayoutFile, std::string reuseIdentifier);
    static std::shared_ptr<MWStoryCell> createFromNib(std::string reuseIdentifier);

    const std::shared_ptr<MWAStory>& storyData() const { return storyData_; }
    void setStoryData(std::shared_ptr<MWAStory> story) { storyData_ = std::move(story); }
    std::shared_ptr<MWStoryCellDownLoadPressDelegate> storyDelegate() const { return storyDelegate_.lock(); }
    void setStoryDelegate(std::weak_ptr<MWStoryCellDownLoadPressDelegate> d) {
        storyDelegate_ = std::move(d);
    }
    bool notNeedToShowLocalFlag() const { return notNeedToShowLocalFlag_; }
    void setNotNeedToShowLocalFlag(bool v) { notNeedToShowLocalFlag_ = v; }
    bool isShowCategory() const { return isShowCategory_; }
    void setIsShowCategory(bool v) { isShowCategory_ = v; }
    const std::string& keyword() const { return keyword_; }
    void setKeyword(std::string k) { keyword_ = std::move(k); }

    // Shows storyData (nothing without one): the picture (the default picture while it loads, the story's
    // icon address or the bundle's default icon), then configurateCell and subClassUpdateUI.
    void setCellData();
    // The same for the play list, which shows the downloaded icon "<id>_storyIcon" when it is on disk;
    // no subClassUpdateUI.
    void setPlayListCellData();
    // The texts and marks: duration, name and second line (new labels), menu picture, "new" mark, then
    // updatePlayingState and updateLocalFlag.
    void configurateCell();
    // Shows the playing mark while the player plays this story, hides it otherwise.
    void updatePlayingState();
    // Shows the "local" mark when the download engine lists the story as local or downloading, removes it
    // otherwise; nothing while notNeedToShowLocalFlag is set.
    void updateLocalFlag();
    // The menu button's action: storyCell(this cell, its picture) to the delegate.
    void downloadPress();
    // A variant's own drawing, after setCellData's; nothing here.
    virtual void subClassUpdateUI() {}

    // The network picture (tagged MWBaseCell::kPictureTag), the menu button, the duration and the local
    // mark (in the cell only while shown).
    const std::shared_ptr<MWNetImageView>& storyImg() const { return storyImg_; }
    const std::shared_ptr<ui::Button>& downloadBtn() const { return downloadBtn_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::ImageView>& localFlag() const { return localFlag_; }
    // Made by the first configurateCell (null before).
    const std::shared_ptr<ui::AttributedLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::AttributedLabel>& categoryLabel() const { return categoryLabel_; }
    std::shared_ptr<ui::ImageView> newFlagPic() const;
    std::shared_ptr<ui::ImageView> playingFlagPic() const;
    // Only in a cell made from a layout file (null otherwise).
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

private:
    void makeViews();
    // The picture's default, suffix and address (the given one, else the icon or the default icon).
    void showPicture(std::string address);
    // The content view's image view with the tag, made at the frame with the picture when missing.
    std::shared_ptr<ui::ImageView> markWithTag(int tag, ui::Rect frame, const char* picture);

    std::shared_ptr<MWAStory> storyData_;
    std::weak_ptr<MWStoryCellDownLoadPressDelegate> storyDelegate_;
    std::shared_ptr<MWNetImageView> storyImg_;
    std::shared_ptr<ui::Button> downloadBtn_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::ImageView> localFlag_;
    std::shared_ptr<ui::AttributedLabel> titleLabel_;
    std::shared_ptr<ui::AttributedLabel> categoryLabel_;
    std::shared_ptr<ui::Button> backButton_;
    std::string keyword_;
    bool notNeedToShowLocalFlag_ = false;
    bool isShowCategory_ = false;
};
