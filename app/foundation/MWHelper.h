#pragma once
// MWHelper: reaches application-wide objects: the application delegate and its window, the root tab bar's
// navigation controllers and the recently played local stories in the user's sort order
// ("localSortIndex"). MWMoreData is a name-and-tag pair.
//
// The window is the application's key window (the one the delegate made key at launch) and the root tab
// bar is that window's root controller when it is a tab bar controller (the start-up engine puts its
// MWTabBarController there).
//
// Thread contract: main thread only (everything here touches user-interface objects).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/View.h"

class MWAStory;
class MWHomeBannerData;
class MWTabBarController;
namespace ui {
class NavigationController;
class TabBarController;
class Window;
} // namespace ui

class MWHelper {
public:
    MWHelper() = delete;

    static std::shared_ptr<ui::ApplicationDelegate> delegate();
    static std::shared_ptr<ui::Window> window();
    // Adds the view to the window and brings it to the front; nothing without a window.
    static void addSubviewToWindowFront(const ui::ViewPtr& view);
    // The root tab bar (the window's root controller when it is a tab bar controller), else null.
    static std::shared_ptr<ui::TabBarController> rootTabBarController();
    // The root tab bar as the root's own class (MWTabBarController unless asked otherwise), else null. That
    // class lives on the root's floor: this floor only names it, and the cast is compiled where it is called
    // (a caller that uses the class's members includes its header).
    template <typename TabBar = MWTabBarController> static std::shared_ptr<TabBar> tabBarController() {
        return std::dynamic_pointer_cast<TabBar>(rootTabBarController());
    }

    // The stories of the local audio folder, sorted by the stored "localSortIndex".
    static std::vector<std::shared_ptr<MWAStory>> storiesPlayedRecently();
    // The sort orders: 0 newest download first, then orderby; 1 albumid descending, then category name
    // (localized standard order), then orderby; 2 most played first, then storyID descending; any other
    // index keeps the given order.
    static std::vector<std::shared_ptr<MWAStory>>
    sortedLocalStories(std::vector<std::shared_ptr<MWAStory>> stories, int64_t sortIndex);

    // The baby-show tab's controller (the third of the root tab bar) when there are at least three.
    static std::shared_ptr<ui::ViewController> babyshowNavigationController();
    // The root tab bar's selected controller when it is a navigation controller, else null.
    static std::shared_ptr<ui::NavigationController> selectedNavigationController();
    // A banner tap: hands the banner to the router, which reports it and opens its link.
    static void onClickBanner(const std::shared_ptr<MWHomeBannerData>& banner);
    // The router (MWBannerHelper::onClickBanner) is on the home floor: the root sets this at launch
    // (installFoundationHooks in app/shell/wiring). Unset, a banner tap opens nothing.
    static std::function<void(const std::shared_ptr<MWHomeBannerData>&)>& bannerOpener();
};

class MWMoreData {
public:
    const std::string& name() const { return name_; }
    void setName(std::string v) { name_ = std::move(v); }
    int64_t moreTag() const { return moreTag_; }
    void setMoreTag(int64_t v) { moreTag_ = v; }

private:
    std::string name_;
    int64_t moreTag_ = 0;
};
