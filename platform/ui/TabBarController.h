#pragma once
// A tab bar controller: view controllers, the selected one's view above a tab bar of 49 points at the
// bottom, and a delegate asked before a person's tab change. Switching tabs while on screen sends the
// leaving controller viewWillDisappear, the arriving one viewWillAppear, then viewDidDisappear and
// viewDidAppear. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TabBarController;

class TabBarItem {
public:
    explicit TabBarItem(std::string title = {}, ImagePtr image = nullptr, int tag = 0)
        : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr i) { image_ = std::move(i); }
    const ImagePtr& selectedImage() const { return selectedImage_; }
    void setSelectedImage(ImagePtr i) { selectedImage_ = std::move(i); }
    const std::string& badgeValue() const { return badge_; }
    void setBadgeValue(std::string b) { badge_ = std::move(b); }
    int tag() const { return tag_; }

private:
    std::string title_;
    ImagePtr image_;
    ImagePtr selectedImage_;
    std::string badge_;
    int tag_ = 0;
};

// The bar: one button per controller's item.
class TabBar : public View {
public:
    explicit TabBar(Rect frame = {});
    void setItems(const std::vector<std::shared_ptr<TabBarItem>>& items, std::function<void(int)> onTap);
    void setSelectedIndex(int index);
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    const ImagePtr& backgroundImage() const { return backgroundImage_; }
    void setBackgroundImage(ImagePtr i) { backgroundImage_ = std::move(i); }
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) const override;

private:
    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::vector<std::shared_ptr<Button>> buttons_;
    ImagePtr backgroundImage_;
};

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
    virtual void didSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
public:
    TabBarController();

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    int selectedIndex() const { return selected_; }
    // Programmatic selection: no delegate calls.
    void setSelectedIndex(int index);
    std::shared_ptr<ViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<ViewController>& c);
    // A person's tap on a tab: asks the delegate, selects, tells the delegate.
    void userSelectTab(int index);

    const std::shared_ptr<TabBar>& tabBar() const { return tabBar_; }
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }

    static constexpr double kTabBarHeight = 49;

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> childViewControllersForAppearance() const override;
    // Where the selected controller's view lies: above the tab bar, or down to the foot of the screen while
    // the content extends under it (a hidden tab bar: a screen pushed with hidesBottomBarWhenPushed).
    Rect contentFrame() const;
    bool contentExtendsUnderTabBar() const { return contentExtendsUnderTabBar_; }
    // Moves the selected controller's view to the new content frame at once.
    void setContentExtendsUnderTabBar(bool extends);

private:
    void showSelected(const std::shared_ptr<ViewController>& from);
    std::vector<std::shared_ptr<ViewController>> controllers_;
    int selected_ = -1;
    std::shared_ptr<TabBar> tabBar_;
    ViewPtr container_;
    bool contentExtendsUnderTabBar_ = false;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

} // namespace ui
