#pragma once
// MWLrcView: the lyric panel of the playing screen. It shows a loading text ("加载中"), the lyrics (its
// MWLRCShowView), or a bare retry target when loading failed or gave no lines.
//
//     auto panel = MWLrcView::create(ui::Rect(0, 0, 320, 300));
//     panel->setData(story);                      // the same story again starts nothing
//     panel->showView()->updateTime(seconds);     // each play-time tick
//
// A tap on the retry target loads the held story's lyrics again (a fresh fetch when nothing is cached).
// Thread contract: main thread only.
#include <memory>

#include "app/player/lrc/MWLRCShowView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWAStory;

class MWLrcView : public ui::View, public MWLRCViewLoadDelegate {
public:
    static std::shared_ptr<MWLrcView> create(const ui::Rect& frame);
    explicit MWLrcView(const ui::Rect& frame = {});
    ~MWLrcView() override;

    void setData(std::shared_ptr<MWAStory> story);
    const std::shared_ptr<MWAStory>& data() const { return data_; }
    // Shows the loading text and hands the lyric view the held story.
    void reload();
    // The retry target's action: loads the held story's lyrics again.
    void retry();
    // Takes the loading text, the lyrics and the retry target off and detaches the lyric view.
    void removeSubviews();

    void lrcViewLoadSuccess(MWLRCShowView& view) override;
    void lrcViewLoadFailed(MWLRCShowView& view) override;

    const std::shared_ptr<ui::Label>& loadingLabel() const { return loadingLabel_; }
    const std::shared_ptr<ui::Button>& retryButton() const { return retryButton_; }
    const std::shared_ptr<MWLRCShowView>& showView() const { return showView_; }

private:
    void takePartsOff();
    void load(bool force);
    void onRetry(ui::Control&) { retry(); }

    std::shared_ptr<ui::Label> loadingLabel_;
    std::shared_ptr<ui::Button> retryButton_;
    std::shared_ptr<MWLRCShowView> showView_;
    std::shared_ptr<MWAStory> data_;
};
