/*
 * Makes the table rows in code and fills them from cached objects. Building a row gives the cell
 * its three views twice, as subviews to be drawn and through setters to be found again; filling it
 * later reaches the picture and title through the matching getters.
 */
#include "app/library/MWTestListViewController.h"

#include "app/protocol/transport/MWCategoryData.h"
#include "app/protocol/transport/MWStory.h"

std::shared_ptr<MWBaseAction> MWTestListViewController::action() {
    // The base makes and holds the plain action (a new one after each release); this list takes no answer
    // from it.
    auto plain = MWListViewController::action();
    // The delegate is cleared on each call, so one set on the held action in between is dropped at
    // the next action().
    plain->setActionDelegate({});
    return plain;
}

std::shared_ptr<ui::TableViewCell>
MWTestListViewController::tableViewCellForRowAtIndexPath(const ui::IndexPath&,
                                                         const std::string& identifier) {
    auto cell = std::make_shared<MWTestCell>(ui::TableViewCellStyle::Default, identifier);
    // The picture leaves 5 above and below in the 57 high row (5 + 47 + 5), and the labels start
    // 10 past its right edge (10 + 47 + 10 = 67).
    auto picture = MWNetImageView::createFromNib(ui::Rect(10, 5, 47, 47));
    auto title = ui::make<ui::Label>(ui::Rect(67, 8, 243, 22));
    auto desc = ui::make<ui::Label>(ui::Rect(67, 32, 243, 18));
    for (const ui::ViewPtr& v : {ui::ViewPtr(picture), ui::ViewPtr(title), ui::ViewPtr(desc)}) {
        cell->contentView()->addSubview(v);
    }
    cell->setNetImageView(picture);
    cell->setTitleLabel(title);
    cell->setDescLabel(desc);
    return cell;
}

void MWTestListViewController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto* row = dynamic_cast<MWTestCell*>(&cell);
    if (!row) {
        return;
    }
    // Both stay empty for an object of another kind and are still written below, so a reused row
    // loses its former picture and title.
    std::string icon;
    std::string title;
    if (auto story = object.as<MWStory>()) {
        icon = story->iconURL().value_or("");
        title = story->title().value_or("");
    } else if (auto category = object.as<MWCategoryData>()) {
        icon = category->iconURL;
        title = category->title;
    }
    if (auto picture = row->netImageView()) {
        picture->setUrlPath(icon);
    }
    if (auto label = row->titleLabel()) {
        label->setText(title);
    }
}
