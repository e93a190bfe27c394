#pragma once
// MWGradientView: a downward fade from clear to half-transparent black over its height.
// Thread contract: main thread only.
#include "platform/ui/View.h"

class MWGradientView : public ui::View {
public:
    explicit MWGradientView(const ui::Rect& frame = {}) : ui::View(frame) {}
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
};
