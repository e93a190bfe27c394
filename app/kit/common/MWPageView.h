#pragma once
// MWPageView: the page dots of the home banner carousel and the playing screen. `count` dots of
// `unitSize` span the view's whole width, round, the one at `index` in the selected colour, the others in
// the normal colour at alpha 0.7. Every setter that changes a value rebuilds the dots. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

class MWPageView : public ui::View {
public:
    explicit MWPageView(const ui::Rect& frame = {});

    // Removes the dots and builds them anew.
    void reload();

    uint32_t count() const { return count_; }
    void setCount(uint32_t count);
    uint32_t index() const { return index_; }
    void setIndex(uint32_t index);
    ui::Size unitSize() const { return unitSize_; }
    void setUnitSize(ui::Size size);
    const ui::Color& normalColor() const { return normalColor_; }
    void setNormalColor(const ui::Color& color);
    const ui::Color& selectedColor() const { return selectedColor_; }
    void setSelectedColor(const ui::Color& color);
    const std::vector<std::shared_ptr<ui::View>>& views() const { return views_; }

private:
    uint32_t count_ = 0;
    uint32_t index_ = 0;
    ui::Color normalColor_;
    ui::Color selectedColor_;
    std::vector<std::shared_ptr<ui::View>> views_;
    ui::Size unitSize_;
};
