#include "app/account/MWTimeLineColumn.h"

MWTimeLineColumn MWTimeLineColumn::addTo(ui::View& content, double lineHeight) {
    MWTimeLineColumn column;
    column.line = std::make_shared<ui::ImageView>(ui::Rect{50, 0, 2, lineHeight});
    column.line->setImageNamed("mystory_vertical_line.png");
    content.addSubview(column.line);
    column.dateHeader = MWDateHeaderView::create(ui::Rect{10, 7, 80, 48});
    column.dateHeader->setShowToday(false);
    // The shared header gives "year-month" 40 points, less than "2026-12" needs in 10 points: here it
    // takes the bubble's whole width, centred on the bubble as before, so the month is never cut.
    const auto& yearMonth = column.dateHeader->yearMonthLabel();
    const ui::Rect bubble = column.dateHeader->bubbleView()->frame();
    yearMonth->setFrame(ui::Rect{bubble.origin.x, yearMonth->frame().origin.y, bubble.size.width,
                                 yearMonth->frame().size.height});
    content.addSubview(column.dateHeader);
    column.clockIcon = std::make_shared<ui::ImageView>(ui::Rect{46, 25, 10, 10});
    column.clockIcon->setImageNamed("babyshow_cell_time.png");
    column.clockIcon->setHidden(true);
    content.addSubview(column.clockIcon);
    return column;
}

void MWTimeLineColumn::showAtTop(core::TimePoint created, bool today) {
    dateHeader->setCreateDate(created);
    dateHeader->setShowToday(today);
    dateHeader->setHidden(false);
    clockIcon->setHidden(true);
}

void MWTimeLineColumn::showUnder(core::TimePoint created, core::TimePoint above) {
    const bool sameDay = MWDateHeaderView::isTheSameDate(created, above);
    dateHeader->setCreateDate(created);
    dateHeader->setShowToday(false);
    dateHeader->setHidden(sameDay);
    clockIcon->setHidden(!sameDay);
}
