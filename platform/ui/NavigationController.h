#pragma once
// A navigation controller: a stack of controllers with a navigation bar. The top controller's view fills
// the area below the bar (the whole view when the bar is hidden). Push and pop slide on the clock
// (kTransitionDuration) when animated; the leaving controller gets viewWillDisappear and the arriving
// one viewWillAppear at once, and the "did" callbacks when the slide ends. Starting a transition while
// one runs first completes the running one. Main thread only.
#include <memory>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"

namespace ui {

class Button;
class Label;
class NavigationController;

enum class BarStyle { Default, Black, BlackTranslucent };

// The back button's title when the screen below has no title, in the system's language (the app's is
// Chinese).
inline constexpr const char* kDefaultBackTitle = "返回";

// The bar. Its own views (title, bar button items, the back button) are rebuilt for the top item; views
// that screens add to it as subviews stay until they remove them.
class NavigationBar : public View {
public:
    explicit NavigationBar(Rect frame = {});

    void setBackgroundImage(ImagePtr image) { backgroundImage_ = std::move(image); }
    const ImagePtr& backgroundImage() const { return backgroundImage_; }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }
    BarStyle barStyle() const { return barStyle_; }
    void setBarStyle(BarStyle s) { barStyle_ = s; }
    const Color& tintColor() const { return tintColor_; }
    void setTintColor(const Color& c) { tintColor_ = c; }
    const Color& barTintColor() const { return barTintColor_; }
    void setBarTintColor(const Color& c) { barTintColor_ = c; }
    const Color& titleColor() const { return titleColor_; }
    void setTitleColor(const Color& c) { titleColor_ = c; }

    // Shows `item`, with a back button titled after `backItem` unless hidden or replaced by a left item.
    void showItem(const std::shared_ptr<NavigationItem>& item,
                  const std::shared_ptr<NavigationItem>& backItem, std::function<void()> back);
    const std::shared_ptr<Button>& backButton() const { return backButton_; }

    void draw(cairo_t* cr, const Rect& rect) const override;
    bool isInternalSubview(const View& v) const override;

private:
    void clearItemViews();
    ImagePtr backgroundImage_;
    bool translucent_ = true;
    BarStyle barStyle_ = BarStyle::Default;
    Color tintColor_;
    Color barTintColor_ = Color::white(0.97);
    Color titleColor_ = Color::black();
    std::vector<ViewPtr> itemViews_;
    std::shared_ptr<Button> backButton_;
};

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool animated) {
        (void)animated;
    }
    virtual void didShowViewController(NavigationController&, ViewController&, bool animated) {
        (void)animated;
    }
};

class NavigationController : public ViewController {
public:
    NavigationController();
    // A navigation controller with `root` at the bottom of its stack.
    static std::shared_ptr<NavigationController> create(const std::shared_ptr<ViewController>& root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const {
        return stack_.empty() ? nullptr : stack_.back();
    }
    // The presented controller of the top one, else the top one.
    std::shared_ptr<ViewController> visibleViewController() const;

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& c,
                                                                     bool animated);

    const std::shared_ptr<NavigationBar>& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }
    bool isTransitioning() const { return transition_ != nullptr; }
    // Completes a running push or pop at once (its "did" callbacks run now).
    void finishTransition();

    static constexpr double kTransitionDuration = 0.35;
    static constexpr double kBarHeight = 44;
    static constexpr double kStatusBarHeight = 20;

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;
    // The frame of the top controller's view.
    Rect contentFrame() const;

private:
    struct Pending;
    void transitionTo(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                      bool push, bool animated, std::vector<std::shared_ptr<ViewController>> removed);
    void updateBar();
    void layoutContent();

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    ViewPtr container_;
    bool barHidden_ = false;
    std::weak_ptr<NavigationControllerDelegate> delegate_;
    std::shared_ptr<Pending> transition_;
};

} // namespace ui
