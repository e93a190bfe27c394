#pragma once
// What a controller shows in a navigation bar (title, title view, bar buttons) and the bar button items.
// Plain holders; the navigation bar builds its views from them. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

namespace ui {

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    BarButtonItem() = default;
    explicit BarButtonItem(std::string title) : title_(std::move(title)) {}
    explicit BarButtonItem(ViewPtr customView) : customView_(std::move(customView)) {}

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const ImagePtr& image() const { return image_; }
    void setImage(ImagePtr i) { image_ = std::move(i); }
    const ViewPtr& customView() const { return customView_; }
    void setCustomView(ViewPtr v) { customView_ = std::move(v); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

    template <typename T, typename M> void setTarget(const std::shared_ptr<T>& target, M method) {
        action_ = TargetAction<BarButtonItem>::bind(target, method);
    }
    void setHandler(std::function<void(BarButtonItem&)> h) {
        action_ = {};
        action_.action = std::move(h);
    }
    void trigger() {
        if (enabled_ && action_.action) {
            action_.invoke(*this);
        }
    }

private:
    std::string title_;
    ImagePtr image_;
    ViewPtr customView_;
    bool enabled_ = true;
    TargetAction<BarButtonItem> action_;
};

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const ViewPtr& titleView() const { return titleView_; }
    void setTitleView(ViewPtr v) { titleView_ = std::move(v); }
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool h) { hidesBackButton_ = h; }
    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return left_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> i) { left_ = std::move(i); }
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> i) { right_ = std::move(i); }
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> i) { back_ = std::move(i); }

private:
    std::string title_;
    ViewPtr titleView_;
    bool hidesBackButton_ = false;
    std::shared_ptr<BarButtonItem> left_;
    std::shared_ptr<BarButtonItem> right_;
    std::shared_ptr<BarButtonItem> back_;
};

} // namespace ui
