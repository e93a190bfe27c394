#include "app/shell/MWNewSplash40View.h"

#include <cmath>

#include "app/foundation/MWHelper.h"
#include "app/foundation/MWUtilityClass.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

MWPageControlView::MWPageControlView(unsigned pageCount, ui::Point origin)
    : ui::View(ui::Rect(origin.x, origin.y, 320, 18)), totalPageCount_(pageCount) {
    setBackgroundColor(ui::Color::clear());
    const int left = (320 - static_cast<int>(pageCount) * 18) / 2;
    for (unsigned i = 0; i < pageCount; ++i) {
        auto dot = std::make_shared<ui::ImageView>(ui::Rect(left + static_cast<int>(i) * 18, 0, 18, 18));
        dot->setImageNamed("welcome_page_count_" + std::to_string(i + 1));
        imageViews_.push_back(dot);
        addSubview(dot);
    }
    setCurrentPage(0);
}

void MWPageControlView::setCurrentPage(unsigned index) {
    if (index >= totalPageCount_ || index == currentPage_) {
        return;
    }
    if (currentPage_ != kNoPage) {
        imageViews_[currentPage_]->setImageNamed("welcome_page_count_" + std::to_string(currentPage_ + 1));
    }
    imageViews_[index]->setImageNamed("welcome_page_count_" + std::to_string(index + 1) + "_selected");
    currentPage_ = index;
}

MWNewSplash40View::MWNewSplash40View() : ui::View(ui::Screen::main().bounds()) {
    setTag(kMWNewSplash40ViewTag);
}

std::shared_ptr<MWNewSplash40View> MWNewSplash40View::create() {
    auto view = std::shared_ptr<MWNewSplash40View>(new MWNewSplash40View());
    view->initUI();
    view->canExit_ = true;
    return view;
}

std::shared_ptr<MWNewSplash40View> MWNewSplash40View::show() {
    ui::Application::shared().setStatusBarHidden(true);
    auto view = create();
    if (auto window = MWHelper::window()) {
        window->addSubview(view);
    }
    return view;
}

bool MWNewSplash40View::isNewUser() const {
    return !MWUtilityClass::isExistsAgePlist();
}
std::string MWNewSplash40View::filePrefix() const {
    return isNewUser() ? "welcome46_" : "welcome";
}
unsigned MWNewSplash40View::totalPageCount() const {
    return isNewUser() ? 5 : 2;
}

void MWNewSplash40View::initUI() {
    initForAllUsers();
    initForSomeUsers();
}

void MWNewSplash40View::initForAllUsers() {
    scrollView_ = std::make_shared<ui::ScrollView>(bounds());
    scrollView_->setBackgroundColor(ui::Color::clear());
    scrollView_->setPagingEnabled(true);
    scrollView_->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self()));
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBounces(false);
    addSubview(scrollView_);
}

void MWNewSplash40View::initForSomeUsers() {
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    const unsigned pages = totalPageCount();
    const std::string prefix = filePrefix();
    scrollView_->setContentSize({width * pages, height});

    pageControlView_ = std::make_shared<MWPageControlView>(pages, ui::Point{0, height - 20});
    addSubview(pageControlView_);

    std::shared_ptr<ui::ImageView> last;
    pages_.assign(pages, nullptr);
    pendingPictures_.assign(pages, std::string());
    for (unsigned n = 1; n <= pages; ++n) {
        std::string name = prefix + std::to_string(n) + (height >= 568 ? "@5" : "");
        if (!ui::Image::existsNamed(name)) {
            continue; // the page stays empty; the next keeps its place
        }
        auto page = std::make_shared<ui::ImageView>(ui::Rect((n - 1) * 320.0, 0, width, height));
        scrollView_->addSubview(page);
        pages_[n - 1] = page;
        pendingPictures_[n - 1] = std::move(name);
        if (n == pages) {
            last = page;
        }
    }
    loadPagePicturesNear(0);
    if (last) {
        last->setUserInteractionEnabled(true);
        double bottom = last->frame().origin.y + last->frame().size.height;
        doneButton_ = std::make_shared<ui::Button>(
            ui::Rect(107, bottom - (MWUtilityClass::isIPhone5() ? 61 : 55), 105, 35));
        doneButton_->setImageNamed("welcome_done");
        doneButton_->setAccessibilityLabel("开始体验"); // the text its picture shows
        doneButton_->setTitle("");
        doneButton_->addTarget(self(), &MWNewSplash40View::onClickButton, ui::ControlEventTouchUpInside);
        last->addSubview(doneButton_);
    }
}

void MWNewSplash40View::scrollViewDidScroll(ui::ScrollView& scrollView) {
    double width = scrollView.frame().size.width;
    if (width <= 0) {
        return;
    }
    double page = std::floor((scrollView.contentOffset().x - width / 2) / width) + 1;
    if (page >= 0) {
        pageControlView_->setCurrentPage(static_cast<unsigned>(page));
        loadPagePicturesNear(static_cast<unsigned>(page));
    }
}

void MWNewSplash40View::loadPagePicturesNear(unsigned page) {
    // While a page is dragged its neighbour shows beside it: both sides are ready before they are seen.
    const unsigned first = page == 0 ? 0 : page - 1;
    for (unsigned i = first; i <= page + 1 && i < pages_.size(); ++i) {
        if (pages_[i] && !pendingPictures_[i].empty()) {
            pages_[i]->setImageNamed(pendingPictures_[i]);
            pendingPictures_[i].clear();
        }
    }
}

void MWNewSplash40View::onClickButton() {
    if (!canExit_) {
        return;
    }
    canExit_ = false;
    onClickSkipButton();
}

void MWNewSplash40View::onClickSkipButton() {
    ui::Application::shared().setStatusBarHidden(false);
    std::weak_ptr<MWNewSplash40View> weak = self();
    auto self = weak.lock();
    ui::View::animate(
        0.4, [self] { self->setAlpha(0); },
        [weak](bool) {
            if (auto me = weak.lock()) {
                me->removeFromSuperview();
                me->canExit_ = true;
            }
        });
}
