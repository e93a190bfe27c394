#pragma once
// MWEducationPlayCell: one row of a course's story list (70 points high): the story's icon with the small
// play button over it, its name, length and album / speaker line, the menu button, and a card frame
// whose corner pieces show on the first row (top) and the last row (bottom).
//
//   auto cell = std::make_shared<MWEducationPlayCell>(ui::TableViewCellStyle::Default,
//                                                     MWEducationPlayCell::kReuseIdentifier);
//   cell->setFunctionDelegate(page);    // page: MWEducationPlayDelegate
//   cell->setIndex(row); cell->setIsFirstCell(row == 0); cell->setIsLastCell(row == count - 1);
//   cell->setAudioState(state); cell->drawCell(story);
//
// Set index, the line and corner flags and audioState before drawCell(): drawCell applies them.
// A tap on the small button tells the delegate clickPlay(index) (play and pause alike: the page decides)
// and flips the shown story's isPlaying; the menu button tells onePress(story).
//
// Thread contract: main thread only. Ownership: the delegate is not retained; the row holds its story.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/courses/MWEducationAudioView.h"
#include "app/foundation/MWAStory.h"
#include "app/kit/base/MWBaseCell.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWEducationPlayDelegate {
public:
    virtual ~MWEducationPlayDelegate() = default;
    // The small play button of row `index` was tapped.
    virtual void clickPlay(int64_t index) = 0;
    // The menu button of the row showing `story` was tapped.
    virtual void onePress(const std::shared_ptr<MWAStory>& story) = 0;
};

class MWEducationPlayCell : public MWBaseCell {
public:
    // The name of the menu button, whose picture alone shows it.
    static constexpr const char* kMenuLabel = "更多";
    static constexpr const char* kReuseIdentifier = "MWEducationPlayCell";
    static constexpr double kRowHeight = 70;
    static constexpr const char* kDefaultIconAddress = "bundle://storyDefaultIcon.png";

    explicit MWEducationPlayCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = kReuseIdentifier);
    ~MWEducationPlayCell() override;

    // Shows the story (kept in curData): icon, name, "mm:ss" length, album and speaker, the top line and
    // corner pieces by the flags, the small button by audioState (and paused when the story is not
    // playing). A null story clears the texts.
    void drawCell(const std::shared_ptr<MWAStory>& story);
    // Shows row `row` of a course page's story list: its index, top line and corner flags, then its story
    // (none for a row outside the list).
    void drawRow(int row, const std::vector<std::shared_ptr<MWAStory>>& stories);
    // audioState 1 playing, 2 loading, 0, 3 and 4 paused; other values change nothing.
    void updateAudioState();

    // The menu button's action: onePress(curData).
    void pressButton();
    // The small button's taps: both send clickPlay(index) and flip curData's isPlaying.
    void audioPlayClick();
    void audioPauseClick();

    std::shared_ptr<MWEducationPlayDelegate> functionDelegate() const { return functionDelegate_.lock(); }
    void setFunctionDelegate(std::weak_ptr<MWEducationPlayDelegate> d) { functionDelegate_ = std::move(d); }
    int64_t index() const { return index_; }
    void setIndex(int64_t v) { index_ = v; }
    bool hideShowTopLine() const { return hideShowTopLine_; }
    void setHideShowTopLine(bool v) { hideShowTopLine_ = v; }
    bool isPlaying() const { return isPlaying_; }
    void setIsPlaying(bool v) { isPlaying_ = v; }
    bool isFirstCell() const { return isFirstCell_; }
    void setIsFirstCell(bool v) { isFirstCell_ = v; }
    bool isLastCell() const { return isLastCell_; }
    void setIsLastCell(bool v) { isLastCell_ = v; }
    int32_t audioState() const { return audioState_; }
    void setAudioState(int32_t v) { audioState_ = v; }
    const std::shared_ptr<MWAStory>& curData() const { return curData_; }
    void setCurData(std::shared_ptr<MWAStory> story) { curData_ = std::move(story); }

    const std::shared_ptr<MWNetImageView>& icon() const { return icon_; }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& larkTime() const { return larkTime_; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<ui::ImageView>& borderImgView() const { return borderImgView_; }
    const ui::ViewPtr& topline() const { return topline_; }
    const ui::ViewPtr& downline() const { return downline_; }
    const ui::ViewPtr& leftLine() const { return leftLine_; }
    const ui::ViewPtr& rightLine() const { return rightLine_; }
    const std::shared_ptr<MWEducationAudioView>& audioView() const { return audioView_; }
    const std::shared_ptr<ui::Button>& downloadBtn() const { return downloadBtn_; }
    const std::shared_ptr<ui::ImageView>& leftSco() const { return leftSco_; }
    const std::shared_ptr<ui::ImageView>& leftDownSco() const { return leftDownSco_; }
    const std::shared_ptr<ui::ImageView>& rightUpSco() const { return rightUpSco_; }
    const std::shared_ptr<ui::ImageView>& rightDownSco() const { return rightDownSco_; }
    // Never created or shown by the row; kept for pages that set one.
    const std::shared_ptr<ui::Button>& playButton() const { return playButton_; }
    void setPlayButton(std::shared_ptr<ui::Button> b) { playButton_ = std::move(b); }

private:
    class AudioForwarder;
    void clickPlayAndFlip();

    std::shared_ptr<MWNetImageView> icon_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> larkTime_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<ui::ImageView> borderImgView_;
    ui::ViewPtr topline_;
    ui::ViewPtr downline_;
    ui::ViewPtr leftLine_;
    ui::ViewPtr rightLine_;
    std::shared_ptr<MWEducationAudioView> audioView_;
    std::shared_ptr<ui::Button> downloadBtn_;
    std::shared_ptr<ui::ImageView> leftSco_;
    std::shared_ptr<ui::ImageView> leftDownSco_;
    std::shared_ptr<ui::ImageView> rightUpSco_;
    std::shared_ptr<ui::ImageView> rightDownSco_;
    std::shared_ptr<ui::Button> playButton_;
    // The small button's delegate: forwards to this row, which owns it (the row may not be shared yet
    // when it builds its views).
    std::shared_ptr<AudioForwarder> audioForwarder_;
    std::weak_ptr<MWEducationPlayDelegate> functionDelegate_;
    std::shared_ptr<MWAStory> curData_;
    int64_t index_ = 0;
    int32_t audioState_ = 0;
    bool hideShowTopLine_ = false;
    bool isPlaying_ = false;
    bool isFirstCell_ = false;
    bool isLastCell_ = false;
};
