#pragma once
// MWTimeLineColumn: the time line at the left of a work row on a baby-show page: the vertical line, the
// date header and the clock icon. The header stands where the day changes from the row above; a row of
// the same day shows the clock icon on the line instead.
//
// Thread contract: main thread only.
#include <memory>

#include "app/kit/common/MWDateHeaderView.h"
#include "platform/core/Clock.h"
#include "platform/ui/ImageView.h"

struct MWTimeLineColumn {
    std::shared_ptr<ui::ImageView> line;
    std::shared_ptr<MWDateHeaderView> dateHeader;
    std::shared_ptr<ui::ImageView> clockIcon;

    // Builds the column into `content`, its line `lineHeight` points long; the header is shown, the clock
    // icon hidden.
    static MWTimeLineColumn addTo(ui::View& content, double lineHeight);
    // A row made at `created` under a row made at `above`: the header (never "today") only on a new day.
    void showUnder(core::TimePoint created, core::TimePoint above);
    // The top row: always the header, reading "today" when `today`.
    void showAtTop(core::TimePoint created, bool today);
};
