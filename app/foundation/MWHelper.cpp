#include "app/foundation/MWHelper.h"

#include <algorithm>
#include <functional>

#include "app/foundation/MWAStory.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUserDefaults.h"
#include "platform/store/Collation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

std::shared_ptr<ui::ApplicationDelegate> MWHelper::delegate() {
    return ui::Application::shared().delegate();
}

std::shared_ptr<ui::Window> MWHelper::window() {
    return ui::Application::shared().keyWindow();
}

void MWHelper::addSubviewToWindowFront(const ui::ViewPtr& view) {
    if (auto w = window(); w && view) {
        w->addSubview(view);
        w->bringSubviewToFront(view);
    }
}

std::shared_ptr<ui::TabBarController> MWHelper::rootTabBarController() {
    auto w = window();
    return w ? std::dynamic_pointer_cast<ui::TabBarController>(w->rootViewController()) : nullptr;
}

std::function<void(const std::shared_ptr<MWHomeBannerData>&)>& MWHelper::bannerOpener() {
    static auto* opener = new std::function<void(const std::shared_ptr<MWHomeBannerData>&)>();
    return *opener;
}

std::vector<std::shared_ptr<MWAStory>> MWHelper::storiesPlayedRecently() {
    auto stories = MWLocalStoryHandler::readStorysFromLocal();
    return sortedLocalStories(std::vector<std::shared_ptr<MWAStory>>(stories.begin(), stories.end()),
                              MWUserDefaults::localSortIndex());
}

std::vector<std::shared_ptr<MWAStory>>
MWHelper::sortedLocalStories(std::vector<std::shared_ptr<MWAStory>> stories, int64_t sortIndex) {
    std::erase(stories, nullptr);
    // Missing values sort as 0 (numbers) or as the empty text, as the platform's key-path sort reads nil.
    auto num = [](const auto& v) { return v.value_or(0); };
    std::function<bool(const std::shared_ptr<MWAStory>&, const std::shared_ptr<MWAStory>&)> less;
    switch (sortIndex) {
    case 0:
        less = [&](const auto& a, const auto& b) {
            if (num(a->downloadStamp()) != num(b->downloadStamp())) {
                return num(a->downloadStamp()) > num(b->downloadStamp());
            }
            return num(a->orderby()) < num(b->orderby());
        };
        break;
    case 1:
        less = [&](const auto& a, const auto& b) {
            if (num(a->albumid()) != num(b->albumid())) {
                return num(a->albumid()) > num(b->albumid());
            }
            int c = store::localizedStandardCompare(a->categoryName().value_or(""),
                                                    b->categoryName().value_or(""));
            if (c != 0) {
                return c < 0;
            }
            return num(a->orderby()) < num(b->orderby());
        };
        break;
    case 2:
        less = [&](const auto& a, const auto& b) {
            if (num(a->playCounts()) != num(b->playCounts())) {
                return num(a->playCounts()) > num(b->playCounts());
            }
            return a->storyID() > b->storyID();
        };
        break;
    default:
        return stories;
    }
    std::stable_sort(stories.begin(), stories.end(), less);
    return stories;
}

std::shared_ptr<ui::ViewController> MWHelper::babyshowNavigationController() {
    auto tabs = rootTabBarController();
    if (!tabs || tabs->viewControllers().size() < 3) {
        return nullptr;
    }
    return tabs->viewControllers()[2];
}

std::shared_ptr<ui::NavigationController> MWHelper::selectedNavigationController() {
    auto tabs = rootTabBarController();
    return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController())
                : nullptr;
}

void MWHelper::onClickBanner(const std::shared_ptr<MWHomeBannerData>& banner) {
    if (const auto& open = bannerOpener()) open(banner);
}
