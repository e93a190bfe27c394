#pragma once
// The contest page: one contest that has begun. While it runs (begin < now < end, whole seconds, decided
// once when the page loads): an introduction panel, a tab strip ("最热", "最新", "排行榜" and, for a
// contest with reference audio, "参考音频") over a pager of the matching pages, and a join button. Once it
// is over: the overall ranking alone and a disabled join button. The page always opens on "最热".
//
//   auto page = std::make_shared<MWMatchRankController>();
//   page->setBusinessData(contest);
//   nav->pushViewController(page, true);
//
// Joining and playing an entry belong to other screens: they go through the hooks joinContest and
// playEntries, set at start-up (nothing happens while one is unset). The contest's detail page is the
// whole activity detail page. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contest/page/MWGVBaseView.h"
#include "app/contest/page/MWReferenceAudioView.h"
#include "app/kit/base/MWBaseViewController.h"
#include "app/protocol/transport/MWMatchData.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

class BGVTabViewDelegate {
public:
    virtual ~BGVTabViewDelegate() = default;
    virtual void onClickTab(int tag) { (void)tag; }
};

// The tab strip: three tabs, or four with the reference tab; currentTag starts at -1.
class BGVTabView : public ui::View {
public:
    BGVTabView(ui::Rect frame, std::weak_ptr<BGVTabViewDelegate> delegate, bool isReferenceAudioExist);
    static std::shared_ptr<BGVTabView>
    initWithFrame(ui::Rect frame, std::weak_ptr<BGVTabViewDelegate> delegate, bool isReferenceAudioExist);
    int currentTag() const { return currentTag_; }
    const std::vector<std::shared_ptr<ui::Button>>& tabs() const { return tabs_; }
    // Highlights a tab without telling the delegate; a tag outside the tabs leaves every tab normal.
    void switchToTab(int tag);
    // A tap: tells the delegate first, then highlights the tab.
    void onClickTab(int tag);
    bool isSelected(int tag) const;

private:
    std::weak_ptr<BGVTabViewDelegate> delegate_;
    std::vector<std::shared_ptr<ui::Button>> tabs_;
    int currentTag_ = -1;
};

class MWGVContentViewDelegate {
public:
    virtual ~MWGVContentViewDelegate() = default;
    virtual void didDisappearPage(int index) { (void)index; }
    virtual void didAppearPage(int index) { (void)index; }
    virtual void didSwipPageStatistics(int index) { (void)index; }
};

// The pager: pages side by side in a paging scroll view; starts at page 0 without telling the delegate.
// A page asked for (a tab's, or the one a finger's swipe rests on) slides in over kPageSlideDuration on the
// clock; when the slide ends the delegate hears didDisappearPage(old) then didAppearPage(new), and
// currentPage names the new page. A page asked for during a slide turns it from where it has got to and
// only that last page is told; a finger that takes the pages during a slide drops it (the page the swipe
// rests on is told instead).
class MWGVContentView : public ui::View, public ui::ScrollViewDelegate {
public:
    static constexpr double kPageSlideDuration = 0.15;

    MWGVContentView(ui::Rect frame, std::vector<std::shared_ptr<MWGVBaseView>> views,
                    std::weak_ptr<MWGVContentViewDelegate> delegate);
    static std::shared_ptr<MWGVContentView> initWithFrame(ui::Rect frame,
                                                          std::vector<std::shared_ptr<MWGVBaseView>> views,
                                                          std::weak_ptr<MWGVContentViewDelegate> delegate);
    int currentPage() const { return currentPage_; }
    const std::vector<std::shared_ptr<MWGVBaseView>>& views() const { return views_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    // Slides to a page; ignores an index out of range, the page the pager rests on and the page a running
    // slide goes to.
    void scrollToPage(int index);
    // The page a running slide goes to, or -1 at rest.
    int slideTarget() const { return slideTarget_; }
    void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

private:
    void slideEnded(uint64_t slide);

    std::vector<std::shared_ptr<MWGVBaseView>> views_;
    std::weak_ptr<MWGVContentViewDelegate> delegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    int currentPage_ = 0;
    int slideTarget_ = -1;
    // Counts the slides begun: the end of a slide that a later one replaced, or a finger dropped, is not
    // told.
    uint64_t slides_ = 0;
};

class MWUploadIntroductionViewDelegate {
public:
    virtual ~MWUploadIntroductionViewDelegate() = default;
    virtual void checkDetailBtnPressedWithData(const std::shared_ptr<MWMatchData>& data) { (void)data; }
};

// The introduction panel: "比赛简介", the contest's description in at most two lines; a tap on it opens the
// contest's details.
class MWGVIntroductionView : public ui::View {
public:
    MWGVIntroductionView(ui::Rect frame, std::shared_ptr<MWMatchData> data);
    static std::shared_ptr<MWGVIntroductionView> initWithFrame(ui::Rect frame,
                                                               std::shared_ptr<MWMatchData> data);
    void setDelegate(std::weak_ptr<MWUploadIntroductionViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<MWMatchData>& viewdata() const { return viewdata_; }
    const std::shared_ptr<ui::Label>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<ui::ImageView>& bgView() const { return bgView_; }
    void updateView();
    void detailButtonPressed();

private:
    std::weak_ptr<MWUploadIntroductionViewDelegate> delegate_;
    std::shared_ptr<MWMatchData> viewdata_;
    std::shared_ptr<ui::Label> infoLabel_;
    std::shared_ptr<ui::ImageView> bgView_;
};

class MWMatchRankController : public MWBaseViewController,
                              public BGVTabViewDelegate,
                              public MWGVContentViewDelegate,
                              public MWGVBaseViewDelegate,
                              public MWUploadIntroductionViewDelegate {
public:
    MWMatchRankController();

    const std::shared_ptr<MWMatchData>& businessData() const { return businessData_; }
    void setBusinessData(std::shared_ptr<MWMatchData> data) { businessData_ = std::move(data); }
    // begin < now < end, both strict (whole seconds since 1970).
    static bool isRunningAt(const MWMatchData& match, uint64_t now);
    bool isRunning() const { return running_; }
    // Whether the A/B choice (MWUMengABTest::defaultMatchRankType) puts the newest entries first; read when
    // the view loads. The page opens on "最热" either way.
    bool isNewRankDefault() const { return isNewRankDefault_; }

    const std::shared_ptr<BGVTabView>& tabView() const { return tabView_; }
    const std::shared_ptr<MWGVContentView>& contentView() const { return contentView_; }
    const std::shared_ptr<MWGVIntroductionView>& introductionView() const { return introductionView_; }
    const std::shared_ptr<MWMatchHotView>& hotView() const { return hotView_; }
    const std::shared_ptr<MWMatchNewView>& newView() const { return newView_; }
    const std::shared_ptr<MWMatchTotalView>& totalView() const { return totalView_; }
    const std::shared_ptr<MWReferenceAudioView>& referenceView() const { return referenceView_; }
    const std::shared_ptr<ui::Button>& joinButton() const { return joinButton_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void onClickTab(int tag) override;
    void didDisappearPage(int index) override;
    void didAppearPage(int index) override;
    void playStoryIndex(int index, const std::vector<std::shared_ptr<MWGVMetaData>>& playList) override;
    void oneMatchInfoDetailClick() override;
    void checkDetailBtnPressedWithData(const std::shared_ptr<MWMatchData>& data) override;
    void canjia();

    // Hand-offs set at start-up.
    using JoinHook = std::function<void(ui::NavigationController&, const std::shared_ptr<MWMatchData>&)>;
    static JoinHook& joinContest();
    // Plays `playList` from `index` on the entry play page of the contest (isActivity: it runs now).
    using PlayHook =
        std::function<void(ui::NavigationController&, const std::shared_ptr<MWMatchData>&, int index,
                           const std::vector<std::shared_ptr<MWGVMetaData>>& playList, bool isActivity)>;
    static PlayHook& playEntries();

private:
    std::shared_ptr<MWGVBaseView> pageAt(int index) const;
    void openDetailPage();

    std::shared_ptr<MWMatchData> businessData_;
    bool running_ = false;
    bool isNewRankDefault_ = false;
    std::shared_ptr<BGVTabView> tabView_;
    std::shared_ptr<MWGVContentView> contentView_;
    std::shared_ptr<MWGVIntroductionView> introductionView_;
    std::shared_ptr<MWMatchHotView> hotView_;
    std::shared_ptr<MWMatchNewView> newView_;
    std::shared_ptr<MWMatchTotalView> totalView_;
    std::shared_ptr<MWReferenceAudioView> referenceView_;
    std::shared_ptr<ui::Button> joinButton_;
};
