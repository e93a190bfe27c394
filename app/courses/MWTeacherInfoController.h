#pragma once
// MWTeacherInfoController: the course teacher's profile, fixed in the application (no request): a header
// card with her portrait, name and three short facts, the organisations that engaged her, and longer
// sections on her career, honours and publications followed by three photos, all in one scroll view.
//
//   auto page = std::make_shared<MWTeacherInfoController>();
//   page->setHidesBottomBarWhenPushed(true);
//   navigationController->pushViewController(page, true);   // or presented modally
//
// The bar's close button returns to the opener either way: it dismisses the page when it was presented
// and pops it when it was pushed.
//
// Thread contract: main thread only.
#include <memory>

#include "app/kit/base/MWBaseViewController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

// The header card (320 by 120).
class MWEducationLarkHeaderView : public ui::View {
public:
    explicit MWEducationLarkHeaderView(ui::Rect frame);
};

// The organisations and the teacher's role at each (320 by 580).
class MWEducationLarkMiddleView : public ui::View {
public:
    static constexpr int kEntryCount = 10;
    explicit MWEducationLarkMiddleView(ui::Rect frame);
};

// Career, honours, publications and photos (320 by 1220).
class MWEducationLastView : public ui::View {
public:
    explicit MWEducationLastView(ui::Rect frame);
};

class MWTeacherInfoController : public MWBaseViewController, public ui::ScrollViewDelegate {
public:
    MWTeacherInfoController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The close button: back to the screen that opened the page.
    void dismissController();
    void scrollViewDidScroll(ui::ScrollView&) override {}

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<MWEducationLarkHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<MWEducationLarkMiddleView>& middleView() const { return middleView_; }
    const std::shared_ptr<MWEducationLastView>& lastView() const { return lastView_; }

private:
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<MWEducationLarkHeaderView> headerView_;
    std::shared_ptr<MWEducationLarkMiddleView> middleView_;
    std::shared_ptr<MWEducationLastView> lastView_;
};
