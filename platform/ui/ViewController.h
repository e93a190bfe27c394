#pragma once
// View controllers: a lazily loaded view, the appearance callbacks, child controllers and modal
// presentation.
//
// Appearance: a controller gets viewWillAppear/viewDidAppear and viewWillDisappear/viewDidDisappear when
// it comes on or goes off screen (window root, navigation push and pop, tab switch, modal presentation and
// dismissal). Each callback is sent once per transition; containers forward them to the children that
// are on screen (childViewControllersForAppearance). Animated transitions send the "will" callbacks at
// once and the "did" callbacks when the clock passes the animation's end.
//
// Ownership: a parent holds its children and a presenter holds what it presents; children know their
// parent weakly. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;

enum InterfaceOrientation : unsigned {
    OrientationPortrait = 1,
    OrientationPortraitUpsideDown = 2,
    OrientationLandscapeLeft = 4,
    OrientationLandscapeRight = 8
};
enum InterfaceOrientationMask : unsigned {
    OrientationMaskPortrait = 1 << 1,
    OrientationMaskLandscapeRight = 1 << 3,
    OrientationMaskLandscapeLeft = 1 << 4,
    OrientationMaskLandscape = OrientationMaskLandscapeLeft | OrientationMaskLandscapeRight,
    OrientationMaskAll = 30
};
enum RectEdge : unsigned { RectEdgeNone = 0, RectEdgeAll = 15 };

enum class AppearState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first use: loadView() then viewDidLoad().
    ViewPtr view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(const ViewPtr& view);

    // Makes the view; the base makes a plain view over the screen that resizes with its container.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void didReceiveMemoryWarning() {}
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
        return o == OrientationPortrait;
    }
    virtual bool shouldAutorotate() { return false; }
    virtual unsigned supportedInterfaceOrientations() { return OrientationMaskPortrait; }
    virtual void setEditing(bool editing, bool animated);
    bool isEditing() const { return editing_; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<NavigationItem> navigationItem();
    std::shared_ptr<TabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }

    // Containment.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(ViewController* parent) { (void)parent; }
    // The nearest navigation or tab bar controller among the ancestors (or presenters' ancestors).
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // Modal presentation over the whole window. The presenter is the root of this controller's parent
    // chain; presenting while it already presents something is refused (logged).
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller (or its chain) presents, or this controller when it was presented.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    static constexpr double kPresentationDuration = 0.4;

    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool v) { hidesBottomBarWhenPushed_ = v; }
    unsigned edgesForExtendedLayout() const { return edgesForExtendedLayout_; }
    void setEdgesForExtendedLayout(unsigned e) { edgesForExtendedLayout_ = e; }
    bool extendedLayoutIncludesOpaqueBars() const { return extendedLayoutIncludesOpaqueBars_; }
    void setExtendedLayoutIncludesOpaqueBars(bool v) { extendedLayoutIncludesOpaqueBars_ = v; }
    bool automaticallyAdjustsScrollViewInsets() const { return automaticallyAdjustsInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool v) { automaticallyAdjustsInsets_ = v; }

    // Appearance.
    AppearState appearState() const { return appearState_; }
    bool isOnScreen() const {
        return appearState_ == AppearState::Appeared || appearState_ == AppearState::Appearing;
    }
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children that appear and disappear with this controller (the base: every child).
    virtual std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const;

protected:
    // Adds a child without the will/did move callbacks (containers' own bookkeeping).
    void adoptChild(const std::shared_ptr<ViewController>& child);
    void disownChild(const std::shared_ptr<ViewController>& child);

private:
    ViewPtr view_;
    std::string title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    AppearState appearState_ = AppearState::Disappeared;
    bool transitionAnimated_ = false;
    std::vector<std::shared_ptr<ViewController>> forwarded_;
    bool editing_ = false;
    bool hidesBottomBarWhenPushed_ = false;
    unsigned edgesForExtendedLayout_ = RectEdgeAll;
    bool extendedLayoutIncludesOpaqueBars_ = false;
    bool automaticallyAdjustsInsets_ = true;
};

} // namespace ui
