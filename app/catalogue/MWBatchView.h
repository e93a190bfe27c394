#pragma once
// MWBatchView: the batch row of an album's list: "全部下载" (download all) and "收藏列表" (add all to a
// custom list) side by side for an audio album, one wide download button for a video album. The list
// attaches its own actions to the two buttons and retitles the download button.
//
//     auto batch = MWBatchView::initWithStyle(MWBatchView::kStyleAudio);
//     batch->downloadButton()->addTarget(screen, &Screen::getMoreStory, ui::ControlEventTouchUpInside);
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWBatchView : public ui::View {
public:
    static constexpr int32_t kStyleAudio = 0;
    static constexpr int32_t kStyleVideo = 1;

    // A 320 × 34 row in the given style.
    static std::shared_ptr<MWBatchView> initWithStyle(int32_t style);
    MWBatchView();

    // 1: the download button alone, full width; 0: both buttons; any other value changes nothing.
    void setStyle(int32_t style);

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    const std::shared_ptr<ui::Button>& downloadButton() const { return downloadButton_; }
    const std::shared_ptr<ui::Button>& loveButton() const { return loveButton_; }

    // A row button: exclusive touch, white (grey 0.8 when highlighted), black 16-point title, the icon.
    static std::shared_ptr<ui::Button> buttonWithTitle(const std::string& title, const std::string& icon);

private:
    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Button> downloadButton_;
    std::shared_ptr<ui::Button> loveButton_;
};
