#pragma once
// The welcome pages shown on the first launch of each installed version: full-screen pictures swiped
// through, page dots, a done button on the last page. New users (no age stored) see five pages with the
// age-confirmation view lying beneath; others see two. A missing page picture leaves its page empty.
// A page's picture (a full screen of pixels) is read when the page or its neighbour is shown, not all at
// launch: the first launch shows the first page sooner and holds two or three pictures, not five.
//
// Thread contract: main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

inline constexpr int kMWNewSplash40ViewTag = 456787;

// The page dots, drawn from the pictures "welcome_page_count_<n>" and "..._selected".
class MWPageControlView : public ui::View {
public:
    MWPageControlView(unsigned pageCount, ui::Point origin);
    static constexpr unsigned kNoPage = ~0u;
    unsigned currentPage() const { return currentPage_; }
    void setCurrentPage(unsigned index);
    unsigned totalPageCount() const { return totalPageCount_; }
    const std::vector<std::shared_ptr<ui::ImageView>>& imageViews() const { return imageViews_; }
    std::string className() const override { return "MWPageControlView"; }

private:
    unsigned currentPage_ = kNoPage;
    unsigned totalPageCount_ = 0;
    std::vector<std::shared_ptr<ui::ImageView>> imageViews_;
};

class MWNewSplash40View : public ui::View, public ui::ScrollViewDelegate {
public:
    // Hides the status bar and adds a new welcome view to the application's window; answers it.
    static std::shared_ptr<MWNewSplash40View> show();
    static std::shared_ptr<MWNewSplash40View> create();

    bool isNewUser() const;
    std::string filePrefix() const;
    unsigned totalPageCount() const;
    bool canExit() const { return canExit_; }

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<MWPageControlView>& pageControlView() const { return pageControlView_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

    void onClickButton();
    void onClickSkipButton();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    std::string className() const override { return "MWNewSplash40View"; }

private:
    MWNewSplash40View();
    std::shared_ptr<MWNewSplash40View> self() {
        return std::static_pointer_cast<MWNewSplash40View>(shared_from_this());
    }
    void initUI();
    void initForAllUsers();
    void initForSomeUsers();
    // Gives the pages next to `page` (and it) their pictures.
    void loadPagePicturesNear(unsigned page);
    bool canExit_ = false;
    // Per page: its view and its picture's name (empty when the picture is missing or already set).
    std::vector<std::shared_ptr<ui::ImageView>> pages_;
    std::vector<std::string> pendingPictures_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<MWPageControlView> pageControlView_;
    std::shared_ptr<ui::Button> doneButton_;
};
