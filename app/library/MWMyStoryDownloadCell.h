#pragma once
// MWMyStoryDownloadCell: a row of the downloading list. It follows its story while the download engine
// works on it: the progress bar takes each progress other than 0, the label beside it the state word
// ("等待中", "点击继续", "下载失败"; while downloading it keeps the percentage). A see-through overlay turns
// black while the row is highlighted.
//
//     cell->setStory(story);   // observes the story until another story is set or the cell goes
//
// Thread contract: main thread only. A change of the story made on another thread reaches the views on
// the main thread (the change is carried over by the main run loop).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/common/MWProgressIndicator.h"
#include "app/library/MWMyStroyCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWMyStoryDownloadCell : public MWMyStroyCell {
public:
    static constexpr double kRowHeight = 65;
    static constexpr const char* kWaitingText = "等待中";
    static constexpr const char* kPausedText = "点击继续";
    static constexpr const char* kFailedText = "下载失败";

    explicit MWMyStoryDownloadCell(std::string reuseIdentifier = {});
    ~MWMyStoryDownloadCell() override;

    // A different story: stops following the old one, keeps the new one, fills the views (update), then
    // follows its progress and state (the present state applied at once).
    void setStory(std::shared_ptr<MWAStory> story) override;
    // Fills the views from the story: title, type mark, picture, progress and state word.
    void update();
    // The label's word for a state; nothing for state 1 (the percentage stays).
    static std::optional<std::string> stateText(int32_t state);

    void setHighlighted(bool highlighted, bool animated) override;
    // The engine's progress is taken from the story; a direct call changes nothing.
    void setProgress(float) {}

    const std::shared_ptr<MWProgressIndicator>& progressIndicator() const { return progressIndicator_; }
    const std::shared_ptr<ui::ImageView>& typeMark() const { return typeMark_; }
    const std::shared_ptr<ui::View>& overlay() const { return overlay_; }

private:
    // What an observed change does to the views (main thread).
    void storyChanged(const char* key);
    void stopObserving();
    void applyState();

    std::shared_ptr<MWProgressIndicator> progressIndicator_;
    std::shared_ptr<ui::ImageView> typeMark_;
    std::shared_ptr<ui::ImageView> separator_;
    std::shared_ptr<ui::View> overlay_;
    std::shared_ptr<MWAStory> observed_;
    uint64_t observerToken_ = 0;
};
