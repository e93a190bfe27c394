#include "app/settings/MWConfigViewController.h"

#include "app/community/MWApplicationShare.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWSettingLayout.h"
#include "app/settings/MWSettingViewController.h"
#include "app/shell/MWCheckinManager.h"
#include "app/shell/common/MWBadgeImageView.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

MWConfigCell::MWConfigCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseId) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

std::shared_ptr<MWConfigCell> MWConfigCell::create() {
    auto cell = std::make_shared<MWConfigCell>();
    settings_layout::addCard(*cell->contentView());
    cell->title_ = settings_layout::addTitle(*cell->contentView());
    auto arrow = ui::make<ui::ImageView>(ui::Rect(280, 15, 15, 20));
    arrow->setImage(ui::Image::named("myPage_disclosure.png"));
    cell->contentView()->addSubview(arrow);
    return cell;
}

void MWConfigCell::setName(const std::string& name) {
    name_ = name;
    title_->setText(name);
}

MWConfigViewController::MWConfigViewController()
    : configs_{"常用设置", "功能开关", "意见反馈", "关于蓝豆豆呀", "分享蓝豆豆呀"} {
    setHidesBottomBarWhenPushed(true);
}

MWConfigViewController::~MWConfigViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void MWConfigViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    view()->setBackgroundColor(settings_layout::pageColor());
    tableView_ = ui::make<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setShowsHorizontalScrollIndicator(false);
    tableView_->setBackgroundColor(settings_layout::pageColor());
    tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    auto self = std::static_pointer_cast<MWConfigViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void MWConfigViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    setNavBarTitle(kTitle);
    if (tableView_) tableView_->reloadData();
}

int MWConfigViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(configs_.size());
}

std::shared_ptr<ui::TableViewCell> MWConfigViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MWConfigCell>(table.dequeueReusableCell(MWConfigCell::kReuseId));
    if (!cell) cell = MWConfigCell::create();
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= configs_.size()) return cell;
    cell->setName(configs_[static_cast<size_t>(ip.row)]);
    auto badge = cell->contentView()->viewWithTag(kUpdateBadgeTag);
    const bool showBadge = ip.row == kAboutRow && MWCheckinManager::updateType() != 0;
    if (showBadge && !badge) {
        auto flag = MWBadgeImageView::initWithImage();
        flag->setImage(ui::Image::named("new_Version_flag.png"));
        flag->setFrame(ui::Rect(245, 18, 35, 15));
        flag->setTag(kUpdateBadgeTag);
        cell->contentView()->addSubview(flag);
    } else if (!showBadge && badge) {
        badge->removeFromSuperview();
    }
    return cell;
}

double MWConfigViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return settings_layout::kRowHeight;
}

double MWConfigViewController::heightForHeaderInSection(ui::TableView&, int) {
    return settings_layout::kHeaderHeight;
}

ui::ViewPtr MWConfigViewController::viewForHeaderInSection(ui::TableView&, int) {
    return settings_layout::sectionHeader();
}

void MWConfigViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto nav = navigationController();
    switch (ip.row) {
    case 0:
    case 1:
    case 3:
        if (nav) nav->pushViewController(std::make_shared<MWSettingViewController>(ip.row), true);
        break;
    case 2:
        if (nav) nav->pushViewController(std::make_shared<MWFeedbackViewController>(), true);
        break;
    case 4: {
        auto panel = MWShareView::sharedInstance();
        panel->setShareDelegate(std::static_pointer_cast<MWConfigViewController>(shared_from_this()));
        panel->show();
        break;
    }
    default:
        break;
    }
}

void MWConfigViewController::shareItemClick(int tag) {
    MWApplicationShare::shareItemClick(tag, shared_from_this());
}
