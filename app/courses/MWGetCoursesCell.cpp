/*
 * Builds a course card with fixed positions on a 320 point wide row and fills it from the course
 * it holds. The constructor creates the lasting subviews; drawCourseCell() adds what has to wait
 * for the first draw, then refreshes the contents. Set the course before calling it, since setting
 * alone changes nothing on screen. A tap on the portrait goes through clickIcon() to the weakly
 * held delegate.
 */
#include "app/courses/MWGetCoursesCell.h"

#include "platform/ui/Image.h"

MWGetCoursesCell::MWGetCoursesCell(std::string reuseIdentifier)
    : MWBaseCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    auto selected = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 117));
    selected->setBackgroundColor(ui::Color::white(0, 0.2));
    setSelectedBackgroundView(selected);

    introView_ = std::make_shared<MWNetImageView>(ui::Rect(7, 9, 306, 100));
    introView_->setDefaultImage(ui::Image::named("education_courseDefault.png"));
    introView_->layer().setCornerRadius(3);
    // The rounded corners show on the picture only when its content is clipped to the layer.
    introView_->setClipsToBounds(true);
    introView_->setTag(kPictureTag);
    contentView()->addSubview(introView_);

    // Ends level with the picture: 87 + 22 and 9 + 100 both give 109.
    auto strip = std::make_shared<ui::View>(ui::Rect(7, 87, 306, 22));
    strip->setBackgroundColor(ui::Color::white(0, 0.33));
    contentView()->addSubview(strip);

    // Added after the strip, so the portrait lies in front of it. The button is larger than its 38
    // point portrait, which leaves a margin that also takes taps.
    iconButton_ = std::make_shared<ui::Button>(ui::Rect(10, 56, 50, 50));
    iconButton_->setBackgroundColor(ui::Color::clear());
    iconButton_->setAccessibilityLabel(kIconLabel); // the portrait alone: named by what it opens
    iconView_ = std::make_shared<MWNetImageView>(ui::Rect(5, 10, 38, 38));
    iconView_->setDefaultImage(ui::Image::named("cell_onestory_default.png"));
    iconButton_->addSubview(iconView_);
    contentView()->addSubview(iconButton_);

    // 10 + 50 + 5 puts the name at x 65, just right of the button.
    const double nameX = iconButton_->frame().x() + iconButton_->frame().width() + 5;
    nameLabel_ = std::make_shared<ui::Label>(ui::Rect(nameX, 91, 200, 16));
    nameLabel_->setBackgroundColor(ui::Color::clear());
    nameLabel_->setTextAlignment(ui::TextAlignment::Left);
    nameLabel_->setFont(ui::Font::boldSystem(11));
    nameLabel_->setTextColor(ui::Color::whiteColor());
    contentView()->addSubview(nameLabel_);

    playLabel_ = std::make_shared<ui::Label>(ui::Rect(200, 91, 200, 16));
    playLabel_->setBackgroundColor(ui::Color::clear());
    playLabel_->setTextAlignment(ui::TextAlignment::Left);
    playLabel_->setFont(ui::Font::boldSystem(9));
    playLabel_->setTextColor(ui::Color::whiteColor());
    contentView()->addSubview(playLabel_);
}

void MWGetCoursesCell::drawCourseCell() {
    if (!iconButtonWired_) {
        // Wired on first draw: the cell is owned by a shared_ptr only once it is in a table.
        iconButton_->addTarget(std::static_pointer_cast<MWGetCoursesCell>(shared_from_this()),
                               &MWGetCoursesCell::clickIcon, ui::ControlEventTouchUpInside);
        // The cell is drawn again for each course it shows; without this flag every draw would add
        // the target once more.
        iconButtonWired_ = true;
    }
    if (!newFlagPic_) {
        newFlagPic_ = std::make_shared<ui::ImageView>(ui::Rect(7, 10, 28, 28));
        newFlagPic_->setImageNamed("education_weidu.png");
        newFlagPic_->setHidden(true);
        contentView()->addSubview(newFlagPic_);
    }
    // With no course, every field is still written (no badge, empty name, 0 plays, empty
    // addresses), so nothing of an earlier course stays on a reused cell.
    const auto& c = courseData_;
    newFlagPic_->setHidden(!(c && c->isNew()));
    nameLabel_->setText(c ? c->speciaName().value_or("") : "");
    playLabel_->setText(std::to_string(c ? c->uPlays() : 0) + "次播放");
    playLabel_->setTextColor(ui::Color::whiteColor());
    // Measured after the new text is set. A text 40 points wide starts at 320 - 40 - 17 = 263 and,
    // being left aligned, ends at 303; the label's own width plays no part.
    const double textWidth = playLabel_->sizeThatFits(ui::Size{0, 0}).width;
    ui::Rect f = playLabel_->frame();
    playLabel_->setFrame(ui::Rect(320 - textWidth - 17, f.y(), f.width(), f.height()));
    iconView_->setUrlPath(c ? c->speciaIcon().value_or("") : "");
    introView_->setUrlPath(c ? c->strIcon().value_or("") : "");
}

void MWGetCoursesCell::clickIcon() {
    // Once the delegate is gone, a tap does nothing. The course is passed on as it stands, so it
    // is null when none was set.
    if (auto d = functionDelegate_.lock()) {
        d->clickIcon(courseData_);
    }
}
