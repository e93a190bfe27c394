#pragma once
// A window: the root of a view tree on the screen, with its root view controller and first responder.
// The application keeps the list of windows; the key window receives text input. Main thread only.
#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

enum class WindowLevel { Normal = 0, Alert = 2000, StatusBar = 1000 };

class Window : public View {
public:
    explicit Window(Rect frame = {});
    ~Window() override;

    // Setting a root controller puts its view into the window (filling it); when the window is visible the
    // old root disappears and the new one appears with the appearance callbacks.
    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    // Shows the window, makes it the key window and, the first time, lets the root controller appear.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    // Whether the window has been shown and is not hidden.
    bool isVisible() const { return visible_ && !isHidden(); }

    double windowLevel() const { return level_; }
    void setWindowLevel(double level) { level_ = level; }

    ViewPtr firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponder(const ViewPtr& view) { firstResponder_ = view; }

    // The topmost view controller on screen: the root, then whatever it presents, recursively.
    std::shared_ptr<ViewController> topmostPresentedController() const;

private:
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> firstResponder_;
    double level_ = 0;
    bool visible_ = false;
};

} // namespace ui
