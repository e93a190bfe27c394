#include "app/account/MWTimeLineColumn.h"

MWTimeLineColumn MWTimeLineColumn::addTo(ui::View& content, double lineHeight) {
    MWTimeLineColumn column;
    column.line = std::make_shared<ui::ImageView>(ui::Rect{50, 0, 2, lineHeight});
    column.line->setImageNamed("mystory_vertical_line.png");
    content.addSubview(column.line);
    column.dateHeader = MWDateHeaderView::create(ui::Rect{10, 7, 80, 48});
    column.dateHeader->setShowToday(false);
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
