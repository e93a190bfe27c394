/*
 * Sets up the table that settings list screens share and answers its questions about row height
 * and section headers. viewDidLoad() creates the table and connects it to this controller, and
 * each later appearance reloads it. showUpdateBadge() is a helper for putting the new-version
 * picture on a cell or taking it off again.
 */
#include "app/settings/MWSettingTableViewController.h"

#include "app/kit/common/MWBadgeImageView.h"
#include "app/settings/MWSettingLayout.h"
#include "platform/ui/Image.h"

MWSettingTableViewController::~MWSettingTableViewController() {
    // The table exists only once viewDidLoad() has run, so a controller whose view was never
    // loaded has nothing to disconnect.
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void MWSettingTableViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(settings_layout::pageColor());
    tableView_ = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setBackgroundColor(settings_layout::pageColor());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // shared_from_this() needs the controller to be owned by a shared_ptr before its view loads.
    // The table gets weak pointers, because strong ones would form a cycle with tableView_ and
    // keep both alive.
    auto self = std::static_pointer_cast<MWSettingTableViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void MWSettingTableViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle(pageTitle());
    // Reloading on each appearance lets rows pick up values changed while another screen was in
    // front.
    if (tableView_) tableView_->reloadData();
}

double MWSettingTableViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return settings_layout::kRowHeight;
}

double MWSettingTableViewController::heightForHeaderInSection(ui::TableView&, int) {
    return settings_layout::kHeaderHeight;
}

ui::ViewPtr MWSettingTableViewController::viewForHeaderInSection(ui::TableView&, int) {
    return settings_layout::sectionHeader();
}

void MWSettingTableViewController::showUpdateBadge(ui::TableViewCell& cell, int tag, bool shown) {
    // The tag is the sole record of the badge, so repeated calls neither stack pictures nor remove
    // twice. It must be unique within the content view, or another view would be taken for the
    // badge.
    auto badge = cell.contentView()->viewWithTag(tag);
    if (shown && !badge) {
        auto flag = MWBadgeImageView::initWithImage();
        flag->setImage(ui::Image::named("new_Version_flag.png"));
        flag->setFrame(ui::Rect(245, 18, 35, 15));
        flag->setTag(tag);
        cell.contentView()->addSubview(flag);
    } else if (!shown && badge) {
        badge->removeFromSuperview();
    }
}
