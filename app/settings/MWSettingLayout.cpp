/*
 * Draws the shared look of the settings screens from plain coloured views at fixed coordinates,
 * laid out for a width of 320 points.
 */
#include "app/settings/MWSettingLayout.h"

#include "platform/ui/Font.h"

namespace settings_layout {

namespace {
void addLine(ui::View& parent, ui::Rect frame) {
    auto line = ui::make<ui::View>(frame);
    line->setBackgroundColor(lineColor());
    parent.addSubview(line);
}
} // namespace

std::shared_ptr<ui::View> sectionHeader() {
    auto header = ui::make<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
    header->setBackgroundColor(pageColor());
    // Top 9 plus height 1 ends exactly at kHeaderHeight, 10.
    addLine(*header, ui::Rect(10, 9, 300, 1));
    return header;
}

void addCard(ui::View& content) {
    content.setBackgroundColor(pageColor());
    auto card = ui::make<ui::View>(ui::Rect(10, 0, 300, kRowHeight));
    card->setBackgroundColor(ui::Color::whiteColor());
    content.addSubview(card);
    // The lines follow the card so that they lie above it. This one covers the card's last point,
    // 49 to 50, so a change of kRowHeight has to be carried into these numbers.
    addLine(content, ui::Rect(10, 49, 300, 1));
    addLine(content, ui::Rect(10, 0, 1, 50));
    addLine(content, ui::Rect(310, 0, 1, 50));
}

std::shared_ptr<ui::Label> addTitle(ui::View& content) {
    auto title = ui::make<ui::Label>(ui::Rect(20, 16, 200, 18));
    title->setFont(ui::Font::boldSystem(17));
    title->setTextColor(ui::Color::rgb(66, 48, 47));
    title->setBackgroundColor(ui::Color::clear());
    content.addSubview(title);
    return title;
}

} // namespace settings_layout
