#include "app/settings/MWConfigViewController.h"

#include "app/community/MWApplicationShare.h"
#include "app/foundation/MWUpdateOffer.h"
#include "app/settings/MWFeedbackViewController.h"
#include "app/settings/MWSettingCellClickedManager.h"
#include "app/settings/MWSettingLayout.h"
#include "app/settings/MWSettingViewController.h"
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

int MWConfigViewController::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(configs_.size());
}

std::shared_ptr<ui::TableViewCell> MWConfigViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MWConfigCell>(table.dequeueReusableCell(MWConfigCell::kReuseId));
    if (!cell) cell = MWConfigCell::create();
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= configs_.size()) return cell;
    cell->setName(configs_[static_cast<size_t>(ip.row)]);
    showUpdateBadge(*cell, kUpdateBadgeTag, ip.row == kAboutRow && MWUpdateOffer::updateType() != 0);
    return cell;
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
    case 4:
        MWSettingCellClickedManager::gotoShare(shared_from_this());
        break;
    default:
        break;
    }
}

void MWConfigViewController::shareItemClick(int tag) {
    MWApplicationShare::shareItemClick(tag, shared_from_this());
}
