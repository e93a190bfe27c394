/*
 * Fills and empties a screen's four slots in the navigation bar: left button, right button,
 * background picture and title view. A setter takes the slot's former view out of the bar, stores
 * the new one and hangs it there, which has no effect without a navigation controller.
 * viewWillDisappear empties the slots and clears hideBackButton_, so a screen that can come back
 * has to set them again, with the flag set before a title call that would add a back arrow.
 * Pictures are tried as stretched images first, and the name is the fallback when none is found.
 */
#include "app/kit/base/MWBaseViewController.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarController.h"

namespace {

// A button's stretched background by name; a missing picture keeps the name so it draws as a placeholder.
void setStretchedBackground(ui::Button& b, const std::string& name, double leftCap, double topCap) {
    if (auto image = MWBaseViewController::stretchedImageNamed(name, leftCap, topCap)) {
        b.setBackgroundImage(image);
    } else {
        b.setBackgroundImageNamed(name);
    }
}

// A screen that hangs its own title in the bar keeps the bar from drawing the item's title beside it: an
// empty title view stands in the item. It stays when the screen's bar views are taken down, so a screen
// pushed again with its title set (a kept page, a second open) shows its own title alone.
void keepItemTitleOffBar(ui::ViewController& screen) {
    auto item = screen.navigationItem();
    if (item && !item->titleView()) {
        auto none = ui::make<ui::View>(ui::Rect(0, 0, 0, 0));
        none->setUserInteractionEnabled(false);
        item->setTitleView(none);
    }
}

} // namespace

MWBaseViewController::MWBaseViewController() = default;

// The slots are usually empty by now, because viewWillDisappear clears them; this covers a screen
// destroyed while its views still hang in the bar.
MWBaseViewController::~MWBaseViewController() {
    // The bar outlives the screen: take the screen's views out of it.
    for (const ui::ViewPtr& v : {ui::ViewPtr(leftItemButton_), ui::ViewPtr(rightItemButton_),
                                 ui::ViewPtr(customImgView_), customTitleView_}) {
        if (v) {
            v->removeFromSuperview();
        }
    }
}

ui::ImagePtr MWBaseViewController::stretchedImageNamed(const std::string& name, double leftCap,
                                                       double topCap) {
    auto image = ui::Image::named(name);
    // Null means the picture was not found, and callers test for it to fall back to the name.
    return image ? image->stretchable(leftCap, topCap) : nullptr;
}

std::shared_ptr<ui::NavigationBar> MWBaseViewController::navigationBar() const {
    auto nav = navigationController();
    return nav ? nav->navigationBar() : nullptr;
}

void MWBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdgeNone);
    setExtendedLayoutIncludesOpaqueBars(true);
    setAutomaticallyAdjustsScrollViewInsets(false);
    navigationItem()->setHidesBackButton(true);
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(hideNavigationBarWhenPush_);
        auto bar = nav->navigationBar();
        bar->setTranslucent(true);
        bar->setBackgroundImage(stretchedImageNamed("nav_translucent_bg.png", 1, 1));
    }
}

void MWBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Going on here would overwrite the holding screen's choice of navigation bar and tab bar with
    // the child's own flags.
    if (isEmbeddedChild()) {
        return;
    }
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(hideNavigationBarWhenPush_);
    }
    changeTabBarStyleIfNeeded();
}

void MWBaseViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    if (auto nav = navigationController(); nav && !isEmbeddedChild()) {
        nav->setNavigationBarHidden(hideNavigationBarWhenPush_);
    }
    // Runs for an embedded child as well: it takes out only the views held in this object's own
    // slots, so the holding screen's views stay.
    removeAllNavigationBarSubviews();
}

// A screen without a parent counts as not embedded and so manages the bars itself.
bool MWBaseViewController::isEmbeddedChild() const {
    auto parent = parentViewController();
    return parent && !std::dynamic_pointer_cast<ui::NavigationController>(parent) &&
           !std::dynamic_pointer_cast<ui::TabBarController>(parent);
}

void MWBaseViewController::changeTabBarStyleIfNeeded() {
    auto tabs = tabBarController();
    const auto& styler = tabBarStyler();
    // Calling an empty std::function throws, so an unset styler has to be caught here.
    if (!tabs || !styler) {
        return;
    }
    styler(tabs, tabBarStyle_, hidesBottomBarWhenPushed());
}

// Returns a reference to the one shared function, so assigning to the result installs the styler
// for every screen. The object is never deleted, so it stays usable even while other statics are
// being destroyed at exit.
MWBaseViewController::TabBarStyler& MWBaseViewController::tabBarStyler() {
    // Set once at launch and kept for the whole run.
    static auto* styler = new TabBarStyler();
    return *styler;
}

void MWBaseViewController::removeAllNavigationBarSubviews() {
    hideBackButton_ = false;
    removeCustomBackButton();
    removeRightItemButton();
    removeCustomNavBarBackground();
    removeCustomTitleView();
}

// Without a navigation controller the answer is false, so addBackArrow treats such a screen like a
// pushed one and still fills the left slot.
bool MWBaseViewController::isRootController() const {
    auto nav = navigationController();
    return nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this;
}

bool MWBaseViewController::isCurrentController() const {
    auto nav = navigationController();
    return nav && nav->topViewController().get() == this;
}

void MWBaseViewController::addToBar(const ui::ViewPtr& view) {
    if (auto bar = navigationBar()) {
        bar->addSubview(view);
    }
}

void MWBaseViewController::setCustomTitleView(const ui::ViewPtr& view) {
    // Setting the view that already holds the slot changes nothing, so it keeps its place among
    // the bar's subviews. A null view empties the slot and hangs nothing new.
    if (view == customTitleView_) {
        return;
    }
    if (customTitleView_) {
        customTitleView_->removeFromSuperview();
    }
    customTitleView_ = view;
    if (view) {
        keepItemTitleOffBar(*this);
        addToBar(view);
    }
}

std::shared_ptr<ui::Button> MWBaseViewController::makeTextButton(const std::string& title,
                                                                 const ui::Rect& frame) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    b->setTitle(title);
    b->setTitleColor(ui::Color::rgb(185, 185, 181));
    b->titleLabel()->setFont(ui::Font::system(12));
    setStretchedBackground(*b, "nav_button_bg.png", 20, 2);
    return b;
}

// rfind with position 0 matches only at the start of the name: "nav_back_arrow.png" gets the
// spoken label, "my_nav_back.png" does not.
std::shared_ptr<ui::Button> MWBaseViewController::makeImageButton(const std::string& imgName,
                                                                  const ui::Rect& frame) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    b->setImageNamed(imgName);
    // A bar's back arrows ("nav_back_arrow", "nav_back_downward", ...) are found by their meaning.
    if (imgName.rfind("nav_back", 0) == 0) b->setAccessibilityLabel("返回");
    return b;
}

// The bubble keeps its 65 by 30 size whatever `frame` is, so only the label's place and the
// button's own area vary between callers.
std::shared_ptr<ui::Button> MWBaseViewController::makeBubbleButton(const std::string& text,
                                                                   const ui::Rect& labelFrame,
                                                                   const ui::Rect& frame) {
    auto b = ui::Button::create(ui::ButtonType::Custom, frame);
    // The bubble picture is the label's ground: under the label, so the white text is drawn over it
    // (laid over the label, the picture hid it).
    auto bubble = ui::make<ui::ImageView>(ui::Rect(0, 0, 65, 30));
    if (auto image = stretchedImageNamed("baby_show_msg.png", 20, 14)) {
        bubble->setImage(image);
    } else {
        bubble->setImageNamed("baby_show_msg.png");
    }
    b->addSubview(bubble);
    auto label = ui::make<ui::Label>(labelFrame);
    label->setText(text);
    label->setFont(ui::Font::boldSystem(14));
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::clear());
    b->addSubview(label);
    return b;
}

void MWBaseViewController::setLeftItemButton(const std::shared_ptr<ui::Button>& button) {
    // The old button must go while leftItemButton_ still points to it; after the assignment it
    // could no longer be reached from here and would stay in the bar.
    removeCustomBackButton();
    leftItemButton_ = button;
    addToBar(button);
}

void MWBaseViewController::setRightItemButton(const std::shared_ptr<ui::Button>& button) {
    removeRightItemButton();
    rightItemButton_ = button;
    addToBar(button);
}

void MWBaseViewController::setBackIconButton() {
    setBackIconButtonWithImage(stretchedImageNamed("nav_back_arrow.png", 20, 2), "nav_back_arrow.png");
}

void MWBaseViewController::setBackIconButtonWithImage(const ui::ImagePtr& image,
                                                      const std::string& imageName) {
    auto b = ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, 9, 50, 28));
    b->setTitle("");
    b->setImageEdgeInsets(ui::EdgeInsets{3, 0, 3, 15});
    b->setAccessibilityLabel("返回"); // the arrow alone: found by its meaning
    if (image) {
        b->setImage(image);
    } else if (!imageName.empty()) {
        b->setImageNamed(imageName);
    }
    // Needs a screen already owned by a shared_ptr, so back buttons can't be set from a
    // constructor.
    auto self = std::static_pointer_cast<MWBaseViewController>(shared_from_this());
    // backDidClicked is virtual and is called through a member pointer, so a subclass's override
    // is what runs on a tap.
    b->addTarget(self, &MWBaseViewController::backDidClicked, ui::ControlEventTouchUpInside);
    setLeftItemButton(b);
}

void MWBaseViewController::backDidClicked(ui::Button&) {
    if (auto nav = navigationController()) {
        nav->popViewController(true);
    }
}

void MWBaseViewController::removeCustomBackButton() {
    // Resetting the pointer alone would not hide the button, because the bar holds it as a subview
    // too. With an empty slot nothing happens, so callers need not check first.
    if (leftItemButton_) {
        leftItemButton_->removeFromSuperview();
        leftItemButton_.reset();
    }
}

void MWBaseViewController::removeRightItemButton() {
    if (rightItemButton_) {
        rightItemButton_->removeFromSuperview();
        rightItemButton_.reset();
    }
}

void MWBaseViewController::removeCustomNavBarBackground() {
    if (customImgView_) {
        customImgView_->removeFromSuperview();
        customImgView_.reset();
    }
}

void MWBaseViewController::removeCustomTitleView() {
    if (customTitleView_) {
        customTitleView_->removeFromSuperview();
        customTitleView_.reset();
    }
}

// Puts a picture behind the screen's own bar views, whichever was set first. It spans y -20 to 44,
// since -20 + 64 = 44. With neither an image nor a name the view is still hung, but without a
// picture.
void MWBaseViewController::setNavBarBackgroundWithImage(const ui::ImagePtr& image,
                                                        const std::string& imageName) {
    removeCustomNavBarBackground();
    // Reaches under the status bar.
    customImgView_ = ui::make<ui::ImageView>(ui::Rect(0, -20, 320, 64));
    customImgView_->setAutoresizingMask(ui::AutoresizingFlexibleBottomMargin);
    if (image) {
        customImgView_->setImage(image);
    } else if (!imageName.empty()) {
        customImgView_->setImageNamed(imageName);
    }
    auto bar = navigationBar();
    // Without a bar the view only fills the slot; it is not hung later by itself, so the call has
    // to be repeated once there is a bar.
    if (!bar) {
        return;
    }
    // The background goes under every view the screen hung in the bar (title and buttons alike), so that a
    // background set after a button does not cover it.
    ui::ViewPtr lowest;
    // The bar may hold subviews that are not this screen's, so only its own three are looked for.
    // The first match counts as the lowest, which relies on subviews() running from back to front:
    // with title then left button, the picture goes below the title and so below both.
    for (const auto& sub : bar->subviews()) {
        if (sub == customTitleView_ || sub == leftItemButton_ || sub == rightItemButton_) {
            lowest = sub;
            break;
        }
    }
    if (lowest) {
        bar->insertSubviewBelow(customImgView_, lowest);
    } else {
        bar->addSubview(customImgView_);
    }
}

void MWBaseViewController::addBackArrow(const std::string& name) {
    // Returning early leaves the left slot as it is, so a custom left button survives a title call
    // on a root screen.
    if (isRootController() || hideBackButton_) {
        return;
    }
    if (name == "nav_back_arrow.png") {
        setBackIconButton();
    } else {
        setBackIconButtonWithImage(stretchedImageNamed(name, 20, 2), name);
    }
}

// The arrow step replaces any left button already in the slot, so on a pushed screen a custom left
// button has to be set after this call, or hideBackButton set before it. The same holds for
// setNewNavBarTitle.
void MWBaseViewController::setNavBarTitle(const std::string& title) {
    setNavBarTitle(title, ui::Color::rgb(47, 45, 45), true);
    addBackArrow("nav_back_arrow_2.png");
}

void MWBaseViewController::setNewNavBarTitle(const std::string& title) {
    // Passing false leaves the bar's own background picture as it stands, such as the one
    // viewDidLoad set, instead of clearing it.
    setNavBarTitle(title, ui::Color::whiteColor(), false);
    addBackArrow("nav_back_arrow.png");
}

void MWBaseViewController::setNavBarTitle(const std::string& title, const ui::ImagePtr& background,
                                          const std::string& backgroundName) {
    setNavBarBackgroundWithImage(background, backgroundName);
    setNewNavBarTitle(title);
}

void MWBaseViewController::setNavBarTitle(const std::string& title, const ui::Color& textColor,
                                          bool withDefaultBg) {
    // The bar belongs to the navigation controller, not to the screen, so the clearing outlasts
    // this screen until a picture is set again. removeAllNavigationBarSubviews does not restore
    // it.
    if (withDefaultBg) {
        if (auto bar = navigationBar()) {
            bar->setBackgroundImage(nullptr);
        }
    }
    removeCustomTitleView();
    // Centred on a 320-point-wide bar: 50 + 220 / 2 = 160. The left edge at 50 is also where the
    // back button, 50 points wide from x 0, ends.
    auto titleView = ui::make<ui::View>(ui::Rect(50, 12, 220, 22));
    titleView->setBackgroundColor(ui::Color::clear());
    auto label = ui::make<ui::Label>(ui::Rect(0, 0, 220, 22));
    label->setBackgroundColor(ui::Color::clear());
    label->setText(title);
    label->setTextColor(textColor);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::boldSystem(19));
    titleView->addSubview(label);
    // The slot was emptied above, so it is written directly. It must be filled before the view is
    // hung, or removeCustomTitleView could not find the view later.
    customTitleView_ = titleView;
    keepItemTitleOffBar(*this);
    addToBar(titleView);
}

// Shows a picture in place of the title text. Unlike the one-argument text setters it adds no back
// arrow, and it leaves the bar's background alone, so a screen that wants either has to set it
// separately.
void MWBaseViewController::setNavBarTitleWithImage(const ui::ImagePtr& image, const std::string& imageName) {
    removeCustomTitleView();
    auto titleView = ui::make<ui::View>(ui::Rect(50, 0, 220, 44));
    titleView->setBackgroundColor(ui::Color::clear());
    auto picture = ui::make<ui::ImageView>(ui::Rect(0, 0, 117, 38));
    if (image) {
        picture->setImage(image);
    } else if (!imageName.empty()) {
        picture->setImageNamed(imageName);
    }
    // Centred horizontally, 2 points above the vertical centre.
    picture->setCenter(ui::Point{110, 20});
    titleView->addSubview(picture);
    customTitleView_ = titleView;
    keepItemTitleOffBar(*this);
    addToBar(titleView);
}
