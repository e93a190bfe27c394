#include "app/library/MWDorpDownMenu.h"
#include "platform/core/ThreadChecker.h"

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* kCellIdentifier = "MWDorpDownMenuCell";

ui::Color highlightColor() {
    return ui::Color::rgb(255, 126, 0);
}
ui::Color normalColor() {
    return ui::Color::rgb(40, 36, 36);
}

} // namespace

std::shared_ptr<MWDorpDownMenu> MWDorpDownMenu::initWithIndex(int index) {
    auto menu = std::make_shared<MWDorpDownMenu>(index);
    menu->build();
    return menu;
}

MWDorpDownMenu::MWDorpDownMenu(int index)
    : ui::View(
          ui::Rect(0, 0, ui::Screen::main().bounds().width(), ui::Screen::main().bounds().height() - 64)),
      list_{"按下载顺序排序", "按专辑顺序排序", "按播放次数排序"}, index_(index) {}

void MWDorpDownMenu::build() {
    auto self = std::static_pointer_cast<MWDorpDownMenu>(shared_from_this());
    const double width = bounds().width();
    const double height = bounds().height();
    setBackgroundColor(ui::Color::clear());
    setClipsToBounds(true);

    // Dims the screen under the rows; it takes no touches, the tap area below the rows does.
    maskView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
    maskView_->setBackgroundColor(ui::Color::black());
    maskView_->setAlpha(0);
    maskView_->setUserInteractionEnabled(false);
    addSubview(maskView_);

    tapArea_ =
        ui::Button::create(ui::ButtonType::Custom, ui::Rect(0, kTableHeight, width, height - kTableHeight));
    tapArea_->setBackgroundColor(ui::Color::clear());
    tapArea_->setAccessibilityLabel(kCancelLabel);
    tapArea_->setHidden(true);
    tapArea_->addTarget(self, &MWDorpDownMenu::tapAreaPressed, ui::ControlEventTouchUpInside);
    addSubview(tapArea_);

    tableView_ = std::make_shared<ui::TableView>(ui::Rect(0, -kTableHeight, width, kTableHeight));
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->setRowHeight(kRowHeight);
    tableView_->setScrollEnabled(false);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::SingleLine);
    tableView_->setBackgroundColor(ui::Color::whiteColor());
    addSubview(tableView_);
}

void MWDorpDownMenu::showMenu() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto weak = std::weak_ptr<MWDorpDownMenu>(std::static_pointer_cast<MWDorpDownMenu>(shared_from_this()));
    maskView_->setHidden(false);
    ui::View::animate(
        kSlideSeconds,
        [this] {
            auto frame = tableView_->frame();
            frame.origin.y = 0;
            tableView_->setFrame(frame);
            maskView_->setAlpha(kMaskAlpha);
        },
        [weak](bool) {
            if (auto menu = weak.lock()) {
                menu->tapArea_->setHidden(false);
            }
        });
}

void MWDorpDownMenu::hideMenu() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto weak = std::weak_ptr<MWDorpDownMenu>(std::static_pointer_cast<MWDorpDownMenu>(shared_from_this()));
    ui::View::animate(
        kSlideSeconds,
        [this] {
            auto frame = tableView_->frame();
            frame.origin.y = -kTableHeight;
            tableView_->setFrame(frame);
            maskView_->setAlpha(0);
        },
        [weak](bool) {
            auto menu = weak.lock();
            if (!menu) {
                return;
            }
            menu->maskView_->setHidden(true);
            menu->tapArea_->setHidden(true);
            menu->removeFromSuperview();
            // The highlight follows `index` the next time the menu opens.
            menu->tableView_->reloadData();
        });
}

void MWDorpDownMenu::tapAreaPressed() {
    hideMenu();
    if (auto d = menuDelegate()) {
        d->menuCancelClick();
    }
}

int MWDorpDownMenu::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(list_.size());
}

std::shared_ptr<ui::TableViewCell> MWDorpDownMenu::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setBackgroundColor(ui::Color::whiteColor());
    }
    const auto row = static_cast<size_t>(indexPath.row);
    auto label = cell->textLabel();
    label->setText(row < list_.size() ? list_[row] : std::string());
    label->setFont(ui::Font::boldSystem(17));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(indexPath.row == index_ ? highlightColor() : normalColor());
    return cell;
}

void MWDorpDownMenu::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    STORYAPP_DCHECK_MAIN_THREAD();
    tableView.deselectRowAtIndexPath(indexPath, true);
    index_ = indexPath.row;
    hideMenu();
    if (auto d = menuDelegate()) {
        d->menuItemClick(indexPath.row);
    }
}
