#pragma once
// MWMyStroyCell: the story row of the library lists that the downloading list's row builds on: a round
// framed picture, the story's name, album and length, over a full-width plain button. This class only
// makes the views; subclasses fill them from `story` and handle highlighting.
//
// Ownership: the cell owns its views; the owning screen handed to the picture view is not retained.
// Main thread only.
#include <memory>
#include <string>

#include "app/foundation/MWAStory.h"
#include "app/kit/base/MWBaseCell.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// Told by a story row when its menu button is pressed, with the row's story (the library screens open the
// story menu).
class MWOneStoryPressDelegate {
public:
    virtual ~MWOneStoryPressDelegate() = default;
    virtual void onePress(const std::shared_ptr<MWAStory>& story) { (void)story; }
};

class MWMyStroyCell : public MWBaseCell {
public:
    static constexpr double kRowHeight = 66;
    static constexpr const char* kDefaultImage = "cell_onestory_default.png";
    static constexpr const char* kCircleImage = "cell_circle_bg.png";

    explicit MWMyStroyCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                           std::string reuseIdentifier = {});
    ~MWMyStroyCell() override;

    // Hands the owning screen to the picture view (which then loads for it).
    void setimageViewController(const std::shared_ptr<ui::ViewController>& controller);

    const std::shared_ptr<ui::Label>& storyName() const { return storyName_; }
    const std::shared_ptr<ui::Label>& storyAlbumName() const { return storyAlbumName_; }
    const std::shared_ptr<ui::Label>& storyLength() const { return storyLength_; }
    const std::shared_ptr<MWNetImageView>& storyImage() const { return storyImage_; }
    const std::shared_ptr<ui::ImageView>& cellBg() const { return cellBg_; }
    const std::shared_ptr<ui::ImageView>& circleImageView() const { return circleImageView_; }
    const std::shared_ptr<ui::Button>& bgButton() const { return bgButton_; }
    const std::shared_ptr<MWAStory>& story() const { return story_; }
    virtual void setStory(std::shared_ptr<MWAStory> story) { story_ = std::move(story); }

private:
    std::shared_ptr<ui::Label> storyName_;
    std::shared_ptr<ui::Label> storyAlbumName_;
    std::shared_ptr<ui::Label> storyLength_;
    std::shared_ptr<MWNetImageView> storyImage_;
    std::shared_ptr<ui::ImageView> cellBg_;
    std::shared_ptr<ui::ImageView> circleImageView_;
    std::shared_ptr<ui::Button> bgButton_;
    std::shared_ptr<MWAStory> story_;
};
