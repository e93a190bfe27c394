#pragma once
// MWSceneTab: the two-button strip over the scene screens: "动画" (animations, tab type 1) on the left,
// "背景" (backgrounds, tab type 2) on the right. A press on the other tab selects it, restyles the strip
// and tells the delegate; a press on the selected tab does nothing. setTabType() selects without telling.
//
// Ownership: the delegate is not retained. Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWSceneTabDelegate {
public:
    virtual ~MWSceneTabDelegate() = default;
    virtual void firstTab() = 0;
    virtual void secondTab() = 0;
};

class MWSceneTab : public ui::View {
public:
    static std::shared_ptr<MWSceneTab> initWithFrame(const ui::Rect& frame);
    explicit MWSceneTab(const ui::Rect& frame);

    void firstTabPressed(ui::Button& sender);
    void secondTabPressed(ui::Button& sender);
    void setTabStyle();

    int32_t tabType() const { return tabType_; }
    void setTabType(int32_t type);
    void setTabDelegate(std::weak_ptr<MWSceneTabDelegate> d) { tabDelegate_ = std::move(d); }

    const std::shared_ptr<ui::Button>& firstButton() const { return first_; }
    const std::shared_ptr<ui::Button>& secondButton() const { return second_; }

private:
    void build();

    int32_t tabType_ = 1;
    std::weak_ptr<MWSceneTabDelegate> tabDelegate_;
    std::shared_ptr<ui::Button> first_;
    std::shared_ptr<ui::Button> second_;
};
