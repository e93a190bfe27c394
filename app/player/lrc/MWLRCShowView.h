#pragma once
// MWLRCShowView: the lyrics of one story as a vertical list that keeps the line of the current play time
// highlighted in the middle. It loads the lyrics through an MWLRCManager (local lyric file first, else the
// story's lyric address) and tells its delegate whether that gave lines.
//
//     auto lyrics = MWLRCShowView::create(ui::Rect(0, 0, 320, 300));
//     lyrics->setDelegate(panel);
//     lyrics->setStory(story);        // the same story again starts nothing (force = true reloads)
//     lyrics->updateTime(12.5f);      // each play-time tick: highlight and scroll
//
// While the user drags the list, and for 1.0 s after the drag (or its deceleration) ends, time updates do
// not move it; the first update after that brings the current line back to the middle.
//
// Thread contract: main thread only. The delegate is not retained; the 1.0 s drag hold is a timer member
// (cancel() drops it).
#include <memory>
#include <string>
#include <vector>

#include "app/player/lrc/MWLRCManager.h"
#include "app/player/lrc/MWOneLineLrcInfo.h"
#include "app/player/lrc/MWTableViewWithTouch.h"
#include "platform/core/Timer.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class MWAStory;
class MWLRCShowView;

class MWLRCViewLoadDelegate {
public:
    virtual ~MWLRCViewLoadDelegate() = default;
    virtual void lrcViewLoadSuccess(MWLRCShowView& view) { (void)view; }
    virtual void lrcViewLoadFailed(MWLRCShowView& view) { (void)view; }
};

class MWLRCShowView : public ui::View,
                      public MWLRCGetDelegate,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate {
public:
    static std::shared_ptr<MWLRCShowView> create(const ui::Rect& frame);
    explicit MWLRCShowView(const ui::Rect& frame = {});
    ~MWLRCShowView() override;

    // Loads the story's lyrics unless it is the story already held (`forceReload` loads it again).
    void setStory(std::shared_ptr<MWAStory> story, bool forceReload = false);
    const std::shared_ptr<MWAStory>& story() const { return story_; }
    // Loads from a path or an address; empty reports failure at once.
    void setLRCPath(const std::string& pathOrAddress);

    // Moves the highlight to the line of `seconds`, scrolling animated / without animation.
    void updateTime(float seconds) { updateTime(seconds, true); }
    void setTimeWithOutAni(float seconds) { updateTime(seconds, false); }
    void updateTime(float seconds, bool animated);

    // Stops automatic scrolling and list scrolling while a sideways gesture is under way.
    void setIsHorizontalScroll(bool horizontal);
    bool isHorizontalScroll() const { return isHorizontalScroll_; }
    void setMaskViewAlpha(double alpha);
    bool saveDataToLocal(const std::string& path) const;
    // Drops the pending end of the drag hold.
    void cancel();
    void updateDragTag() { isDrag_ = false; }
    void drawLRCGuide();
    void removeLRCGuide();

    // MWLRCGetDelegate
    void getSuccess(const std::vector<MWOneLineLrcInfo>& lines) override;
    void getFailed() override;

    // Table data source and delegate: one row per line, twice the line's height.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override;

    std::shared_ptr<MWLRCViewLoadDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWLRCViewLoadDelegate> d) { delegate_ = std::move(d); }
    bool isShow() const { return isShow_; }
    void setIsShow(bool show) { isShow_ = show; }
    const ui::Color& hightlightColor() const { return hightlightColor_; }
    void setHightlightColor(const ui::Color& c) { hightlightColor_ = c; }
    const ui::Color& normalColor() const { return normalColor_; }
    void setNormalColor(const ui::Color& c) { normalColor_ = c; }
    const ui::Font& lrcFont() const { return lrcFont_; }
    void setLrcFont(const ui::Font& f) { lrcFont_ = f; }
    float maxAlpha() const { return maxAlpha_; }
    void setMaxAlpha(float a) { maxAlpha_ = a; }
    bool isShowGuide() const { return isShowGuide_; }
    void setIsShowGuide(bool shown) { isShowGuide_ = shown; }
    const ui::Rect& concentFrame() const { return concentFrame_; }
    void setConcentFrame(const ui::Rect& r) { concentFrame_ = r; }

    bool isGetSuccess() const { return isGetSuccess_; }
    bool isDrag() const { return isDrag_; }
    bool needUpdate() const { return needUpdate_; }
    int currentIndex() const { return currentIndex_; }
    int headerCount() const { return headerCount_; }
    int titleIndex() const { return titleIndex_; }
    const std::vector<MWOneLineLrcInfo>& paraserArr() const { return paraserArr_; }
    const std::shared_ptr<MWTableViewWithTouch>& lrcScrollView() const { return lrcScrollView_; }
    const std::shared_ptr<MWLRCManager>& manager() const { return manager_; }
    const ui::ViewPtr& backView() const { return backView_; }
    const std::shared_ptr<ui::ImageView>& lrcGuideLabelView() const { return lrcGuideLabelView_; }
    const std::shared_ptr<ui::ImageView>& lrcGuideArrowView() const { return lrcGuideArrowView_; }

    // Tag of the line label inside each cell.
    static constexpr int kLineLabelTag = 12345;
    static constexpr int kBackViewTag = 306;

private:
    void drawLabelsByContent(std::vector<MWOneLineLrcInfo>& lines);
    void getHeaderInfo(const std::vector<MWOneLineLrcInfo>& lines);
    void scrollToCurrent(bool animated);
    void holdDragForAMoment();

    std::vector<MWOneLineLrcInfo> paraserArr_;
    std::shared_ptr<MWTableViewWithTouch> lrcScrollView_;
    int currentIndex_ = -1;
    bool isDrag_ = false;
    std::shared_ptr<MWLRCManager> manager_;
    bool needUpdate_ = false;
    bool isGetSuccess_ = false;
    bool isHorizontalScroll_ = false;
    ui::ViewPtr backView_;
    int headerCount_ = 0;
    int titleIndex_ = -1;
    bool isShowGuide_ = false;
    std::shared_ptr<ui::ImageView> lrcGuideLabelView_;
    std::shared_ptr<ui::ImageView> lrcGuideArrowView_;
    bool isShow_ = false;
    std::weak_ptr<MWLRCViewLoadDelegate> delegate_;
    ui::Color hightlightColor_ = ui::Color::whiteColor();
    ui::Color normalColor_ = ui::Color::black();
    ui::Font lrcFont_ = ui::Font::system(17);
    float maxAlpha_ = 0.6f;
    std::shared_ptr<MWAStory> story_;
    ui::Rect concentFrame_;
    core::Timer dragTimer_;
};
