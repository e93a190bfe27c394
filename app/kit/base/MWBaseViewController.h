#pragma once
// MWBaseViewController: the root of every screen. While a screen is on screen it owns the look of the
// navigation bar: the system back button is hidden, the bar is translucent over "nav_translucent_bg.png",
// and the screen hangs its own left and right buttons, title view and background picture into the bar as
// subviews. All four are removed again in viewWillDisappear, so two screens never share the bar's custom
// views. On appearing it also tells the root tab bar controller (MWTabBarController) which face to show
// (tabBarStyle) and whether the tab bar is hidden (hidesBottomBarWhenPushed); a screen embedded in another
// (isEmbeddedChild) leaves both to the screen that holds it.
//
// The navigation-bar operations (the platform's "NavigationBarAddition" category) are members here.
// Every slot holds at most one view and every setter first removes the view that held the slot.
//
// Ownership: the screen owns its four bar views; the bar holds them as subviews while shown. Button
// targets are held weakly (target-action). Thread contract: main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

class MWBaseViewController : public ui::ViewController {
public:
    MWBaseViewController();
    ~MWBaseViewController() override;

    // Faces of the root tab bar a screen may ask for.
    enum TabBarStyle : int { TabBarStyleMiniPlayer = 0, TabBarStyleTabButtons = 1 };

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Tells an MWTabBarController (and no other tab bar controller) the wanted face and visibility, through
    // tabBarStyler().
    void changeTabBarStyleIfNeeded();
    // Gives the screen's tab bar controller the face (a TabBarStyle) and visibility, when it is the root's
    // MWTabBarController. The root sets it at launch (installKitHooks in app/shell/wiring); unset, the tab
    // bar keeps its face and visibility.
    using TabBarStyler =
        std::function<void(const std::shared_ptr<ui::TabBarController>& tabs, int style, bool hidden)>;
    static TabBarStyler& tabBarStyler();
    // Clears hideBackButton and removes the left button, right button, background and title views.
    void removeAllNavigationBarSubviews();

    bool isRootController() const;
    bool isCurrentController() const;
    // A screen held inside another screen (the home's banner carousel): its parent is neither a navigation
    // nor a tab bar controller. Such a screen leaves the navigation bar's visibility and the tab bar's face
    // to the screen that holds it, which appears with it.
    bool isEmbeddedChild() const;

    bool hideBackButton() const { return hideBackButton_; }
    virtual void setHideBackButton(bool v) { hideBackButton_ = v; }
    bool hideNavigationBarWhenPush() const { return hideNavigationBarWhenPush_; }
    void setHideNavigationBarWhenPush(bool v) { hideNavigationBarWhenPush_ = v; }
    int tabBarStyle() const { return tabBarStyle_; }
    void setTabBarStyle(int v) { tabBarStyle_ = v; }

    const ui::ViewPtr& customTitleView() const { return customTitleView_; }
    void setCustomTitleView(const ui::ViewPtr& view);
    const std::shared_ptr<ui::Button>& leftItemButton() const { return leftItemButton_; }
    const std::shared_ptr<ui::Button>& rightItemButton() const { return rightItemButton_; }
    const std::shared_ptr<ui::ImageView>& customImgView() const { return customImgView_; }

    // ---- Navigation-bar operations ----
    // Buttons call `action` on `target` for touch-up-inside; the target is not retained.
    template <typename T, typename M>
    void setLeftButtonWithTitle(const std::string& title, const std::shared_ptr<T>& target, M action) {
        setLeftItemButton(makeTextButton(title, ui::Rect(9, 9, 50, 28)), target, action);
    }
    template <typename T, typename M>
    void setRightButtonWithTitle(const std::string& title, const std::shared_ptr<T>& target, M action) {
        setRightItemButton(makeTextButton(title, ui::Rect(261, 9, 50, 28)), target, action);
    }
    void setBackIconButton();
    void setBackIconButtonWithImage(const ui::ImagePtr& image, const std::string& imageName = {});
    virtual void backDidClicked(ui::Button& sender);

    template <typename T, typename M>
    void setLeftItemButtonWithImgName(const std::string& imgName, const ui::Rect& frame,
                                      const std::shared_ptr<T>& target, M action) {
        setLeftItemButton(makeImageButton(imgName, frame), target, action);
    }
    template <typename T, typename M>
    void setLeftItemButtonWithImgName(const std::string& imgName, const ui::EdgeInsets& imageEdgeInsets,
                                      const ui::Rect& frame, const std::shared_ptr<T>& target, M action) {
        auto b = makeImageButton(imgName, frame);
        b->setImageEdgeInsets(imageEdgeInsets);
        setLeftItemButton(b, target, action);
    }
    template <typename T, typename M>
    void setRightItemButtonWithImgName(const std::string& imgName, const ui::Rect& frame,
                                       const std::shared_ptr<T>& target, M action) {
        setRightItemButton(makeImageButton(imgName, frame), target, action);
    }
    template <typename T, typename M>
    void setRightItemButtonWithNormalImgName(const std::string& normalName, const std::string& highlightName,
                                             const ui::Rect& frame, const std::shared_ptr<T>& target,
                                             M action) {
        auto b = makeImageButton(normalName, frame);
        b->setImageNamed(highlightName, ui::ControlStateHighlighted);
        setRightItemButton(b, target, action);
    }
    // The feedback button: "提意见" over the "baby_show_msg.png" bubble. The picture name is not used.
    template <typename T, typename M>
    void setRightItemFeedButtonWithImgName(const std::string& imgName, const ui::Rect& frame,
                                           const std::shared_ptr<T>& target, M action) {
        (void)imgName;
        setRightItemButton(makeBubbleButton("提意见", ui::Rect(13, 0, 70, 30), frame), target, action);
    }
    // The same bubble button with the label at (5, 0, 70, 30) showing `name`.
    template <typename T, typename M>
    void setRightItemOtherButtonWithImgName(const std::string& imgName, const std::string& name,
                                            const ui::Rect& frame, const std::shared_ptr<T>& target,
                                            M action) {
        (void)imgName;
        setRightItemButton(makeBubbleButton(name, ui::Rect(5, 0, 70, 30), frame), target, action);
    }

    void removeCustomBackButton();
    void removeRightItemButton();
    void removeCustomNavBarBackground();
    void removeCustomTitleView();

    void setNavBarBackgroundWithImage(const ui::ImagePtr& image, const std::string& imageName = {});
    // Dark title on the default background, then the dark back arrow unless root or hideBackButton.
    void setNavBarTitle(const std::string& title);
    // White title, no default background, then the back arrow unless root or hideBackButton.
    void setNewNavBarTitle(const std::string& title);
    void setNavBarTitle(const std::string& title, const ui::ImagePtr& background,
                        const std::string& backgroundName = {});
    void setNavBarTitle(const std::string& title, const ui::Color& textColor, bool withDefaultBg);
    void setNavBarTitleWithImage(const ui::ImagePtr& image, const std::string& imageName = {});

    // Hangs an already built button into a slot (the templates above end here).
    void setLeftItemButton(const std::shared_ptr<ui::Button>& button);
    void setRightItemButton(const std::shared_ptr<ui::Button>& button);

    // A named bundle picture stretched with caps; the name stays known to the views that show it.
    static ui::ImagePtr stretchedImageNamed(const std::string& name, double leftCap, double topCap);

protected:
    std::shared_ptr<ui::NavigationBar> navigationBar() const;

private:
    template <typename T, typename M>
    void setLeftItemButton(const std::shared_ptr<ui::Button>& b, const std::shared_ptr<T>& target, M action) {
        b->addTarget(target, action, ui::ControlEventTouchUpInside);
        setLeftItemButton(b);
    }
    template <typename T, typename M>
    void setRightItemButton(const std::shared_ptr<ui::Button>& b, const std::shared_ptr<T>& target,
                            M action) {
        b->addTarget(target, action, ui::ControlEventTouchUpInside);
        setRightItemButton(b);
    }
    static std::shared_ptr<ui::Button> makeTextButton(const std::string& title, const ui::Rect& frame);
    static std::shared_ptr<ui::Button> makeImageButton(const std::string& imgName, const ui::Rect& frame);
    static std::shared_ptr<ui::Button> makeBubbleButton(const std::string& text, const ui::Rect& labelFrame,
                                                        const ui::Rect& frame);
    void addToBar(const ui::ViewPtr& view);
    void addBackArrow(const std::string& name);

    std::shared_ptr<ui::Button> leftItemButton_;
    std::shared_ptr<ui::Button> rightItemButton_;
    std::shared_ptr<ui::ImageView> customImgView_;
    ui::ViewPtr customTitleView_;
    bool hideBackButton_ = false;
    bool hideNavigationBarWhenPush_ = false;
    int tabBarStyle_ = TabBarStyleMiniPlayer;
};
