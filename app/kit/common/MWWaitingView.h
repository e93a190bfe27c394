#pragma once
// MWWaitingView: a small clear view with the centred waiting text "拉取中。。。" over its bounds.
// Main thread only.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWWaitingView : public ui::View {
public:
    static constexpr const char* kText = "拉取中。。。";

    static std::shared_ptr<MWWaitingView> create(const ui::Rect& frame);
    explicit MWWaitingView(const ui::Rect& frame);

    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    std::shared_ptr<ui::Label> label_;
};
