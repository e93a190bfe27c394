/*
 * Builds one row of the daily-limit table and turns its input into delegate calls. The factory
 * constructs the row and then adds either a round button or a number field, so just one of the two
 * pointers is set and later code tests each before use. A tap or the Return key goes out through
 * the weakly held delegate, and the row stores no choice itself. The display changes when the
 * owner passes the current limit to updateCellByNum, which compares it with the row's own number.
 */
#include "app/player/eyecare/MWEyeCareCell.h"

#include <algorithm>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

std::shared_ptr<MWEyeCareCell> MWEyeCareCell::create(ui::TableViewCellStyle style,
                                                     const std::string& reuseIdentifier, int type) {
    auto cell = std::make_shared<MWEyeCareCell>(style, reuseIdentifier, type);
    cell->initUI(); // needs the cell's own shared pointer for the button target and the field delegate
    return cell;
}

// Sets up only the label and colours. shared_from_this cannot work inside a constructor, so a row
// made without create has neither button nor field.
MWEyeCareCell::MWEyeCareCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier, int type)
    : ui::TableViewCell(style, reuseIdentifier), cellType_(type) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::whiteColor());
    textLabel()->setTextColor(ui::Color::rgb(42, 58, 9));
    textLabel()->setFont(ui::Font::boldSystem(14));
}

MWEyeCareCell::~MWEyeCareCell() = default;

void MWEyeCareCell::setSelected(bool selected, bool animated) {
    ui::TableViewCell::setSelected(selected, animated);
}

bool MWEyeCareCell::isPresetNum(int num) {
    return num == -1 || num == 3 || num == 5 || num == 10;
}

void MWEyeCareCell::initUI() {
    auto self = std::static_pointer_cast<MWEyeCareCell>(shared_from_this());
    // A new cell is as wide as the screen (320 points) until the table lays it out.
    const double width = frame().size.width > 0 ? frame().size.width : 320.0;

    // The line fills the last point of a 46-point row (45 + 1). The side lines below sit at 0 and
    // 299, the outer columns of a table 300 points wide.
    auto separator = std::make_shared<ui::View>(ui::Rect(0, 45, width, 1));
    separator->setBackgroundColor(ui::Color::white(220.0 / 255.0));
    contentView()->addSubview(separator);
    for (double x : {0.0, 299.0}) {
        auto side = std::make_shared<ui::View>(ui::Rect(x, 0, 1, 46));
        side->setBackgroundColor(ui::Color::white(220.0 / 255.0));
        contentView()->addSubview(side);
    }

    // The control is chosen once, here. Any type other than CellTypeButton gets the number field.
    if (cellType_ == CellTypeButton) {
        cellBtn_ = std::make_shared<ui::Button>(ui::Rect(260, 15, 20, 20));
        cellBtn_->setImageNamed(kUnselectedImage);
        cellBtn_->addTarget(self, &MWEyeCareCell::setNumberClicked, ui::ControlEventTouchUpInside);
        contentView()->addSubview(cellBtn_);
    } else {
        cellTextField_ = std::make_shared<ui::TextField>(ui::Rect(210, 11, 70, 24));
        cellTextField_->setBorderStyle(ui::TextBorderStyle::Bezel);
        cellTextField_->setTextAlignment(ui::TextAlignment::Center);
        cellTextField_->setBackground(ui::Image::named(kCountBackgroundImage));
        cellTextField_->setPlaceholder("点击填写");
        cellTextField_->setKeyboardType(ui::KeyboardType::NumbersAndPunctuation);
        cellTextField_->setReturnKeyType(ui::ReturnKeyType::Done);
        cellTextField_->setFont(ui::Font::system(14));
        cellTextField_->setDelegate(self);
        contentView()->addSubview(cellTextField_);
    }
}

void MWEyeCareCell::setNumberClicked(ui::Button& sender) {
    (void)sender;
    if (auto d = cellDelegate()) {
        d->buttonSelectDelegate(cellNum_);
    }
}

void MWEyeCareCell::updateCellByNum(int num) {
    if (isPresetNum(num)) {
        if (cellBtn_) {
            // With a stored limit of 5, the row whose number is 5 lights up and the rows for -1, 3
            // and 10 go dark. The row's number must therefore be set before this call.
            cellBtn_->setImageNamed(cellNum_ == num ? kSelectedImage : kUnselectedImage);
        }
        if (cellTextField_) {
            cellTextField_->setText("");
        }
        return;
    }
    if (cellTextField_) {
        cellTextField_->setText(std::to_string(num));
    }
    if (cellBtn_) {
        cellBtn_->setImageNamed(kUnselectedImage);
    }
}

bool MWEyeCareCell::textFieldShouldReturn(ui::TextField& field) {
    // The text is copied first because the delegate may redraw the rows and so overwrite the
    // field.
    const std::string text = field.text();
    if (auto d = cellDelegate()) {
        d->textFieldClickedDelegate(text);
    }
    field.resignFirstResponder();
    return true;
}

bool MWEyeCareCell::textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                    const std::string& replacement) {
    (void)field;
    (void)range;
    // One bad character refuses the whole replacement, so pasting "1a" adds nothing. An empty
    // replacement, which is a deletion, passes because all_of is true for an empty range. The
    // bytes of a non-ASCII character fall outside '0' to '9' whether char is signed or not.
    return std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; });
}
