/*
 * Lays out a radio row of 320 by 70 points once, in the constructor, and refills it through
 * drawCell() for each radio it shows. Only the title and the "new" mark depend on the radio.
 */
#include "app/player/radioui/MWRadioCell.h"

#include "app/player/radio/MWRadioData.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

MWRadioCell::MWRadioCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWBaseCell(style, std::move(reuseIdentifier)) {
    auto selected = ui::make<ui::View>(ui::Rect(0, 0, 320, 60));
    selected->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.2));
    setSelectedBackgroundView(selected);

    const auto& content = contentView();
    content->setBackgroundColor(ui::Color::rgb(247, 245, 241));

    iconView_ = ui::make<ui::ImageView>(ui::Rect(12, 18, 34, 34));
    iconView_->setImageNamed("radio_listIcon.png");
    content->addSubview(iconView_);

    radioTitle_ = ui::make<ui::Label>(ui::Rect(60, 26, 220, 18));
    radioTitle_->setFont(ui::Font::boldSystem(17));
    radioTitle_->setTextColor(ui::Color::black());
    radioTitle_->setTextAlignment(ui::TextAlignment::Left);
    radioTitle_->setBackgroundColor(ui::Color::clear());
    content->addSubview(radioTitle_);

    auto arrow = ui::make<ui::ImageView>(ui::Rect(283, 25, 15, 20));
    arrow->setImageNamed("cell_rightward.png");
    content->addSubview(arrow);

    // The mark ends at 251 + 28 = 279, just before the arrow at 283. It overlaps the title, which
    // reaches 280, and lies above it because it is added later.
    updateFlag_ = ui::make<ui::ImageView>(ui::Rect(251, 27.5, 28, 15));
    updateFlag_->setImageNamed("myPage_new.png");
    updateFlag_->setHidden(true);
    content->addSubview(updateFlag_);

    // Fills the last point of the row: 69 + 1 = 70.
    auto line = ui::make<ui::View>(ui::Rect(0, 69, 320, 1));
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    content->addSubview(line);

    playingView_ = ui::make<ui::View>(ui::Rect(0, 0, 4, 70));
    playingView_->setBackgroundColor(ui::Color::rgb(181, 219, 250));
    content->addSubview(playingView_);
}

void MWRadioCell::drawCell(const std::shared_ptr<MWRadioData>& radio) {
    if (!radio) {
        return;
    }
    radioTitle_->setText(radio->radioTitle());
    // Set in both directions, since a reused row may still show the mark of its previous radio.
    updateFlag_->setHidden(!radio->isNew());
}
