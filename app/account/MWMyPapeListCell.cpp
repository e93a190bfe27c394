#include "app/account/MWMyPapeListCell.h"

#include "app/foundation/CDRecord.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWMyStoriesManager.h"
#include "app/library/MWMyStoryBadgeHelper.h"

namespace {

constexpr double kCardLeft = 10;
constexpr double kCardWidth = 300;
constexpr double kCardHeight = 50;

bool markFileHasEntries(const std::string& path) {
    auto list = MWMyStoryBadgeHelper::readMarkList(path);
    return list && list->is_array() && !list->empty();
}

} // namespace

MWMyPapeListCell::MWMyPapeListCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {}

std::shared_ptr<MWMyPapeListCell> MWMyPapeListCell::create() {
    auto cell = std::make_shared<MWMyPapeListCell>();
    cell->build();
    return cell;
}

void MWMyPapeListCell::build() {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::clear());
    card_ = std::make_shared<ui::View>(ui::Rect{kCardLeft, 0, kCardWidth, kCardHeight});
    card_->setBackgroundColor(ui::Color::whiteColor());
    const ui::Color line = ui::Color::rgb(225, 222, 214);
    for (const ui::Rect& edge :
         {ui::Rect{0, 0, 0.5, kCardHeight}, ui::Rect{kCardWidth - 0.5, 0, 0.5, kCardHeight},
          ui::Rect{0, kCardHeight - 0.5, kCardWidth, 0.5}}) {
        auto v = std::make_shared<ui::View>(edge);
        v->setBackgroundColor(line);
        card_->addSubview(v);
    }
    iconView_ = std::make_shared<ui::ImageView>(ui::Rect{12, 11, 28, 28});
    card_->addSubview(iconView_);
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect{52, 11, 180, 18});
    titleLabel_->setFont(ui::Font::boldSystem(17));
    titleLabel_->setTextColor(ui::Color::rgb(92, 64, 51));
    card_->addSubview(titleLabel_);
    countLabel_ = std::make_shared<ui::Label>(ui::Rect{52, 31, 180, 13});
    countLabel_->setFont(ui::Font::boldSystem(12));
    countLabel_->setTextColor(ui::Color::rgb(140, 140, 140));
    card_->addSubview(countLabel_);
    newFlag_ = std::make_shared<ui::ImageView>(ui::Rect{kCardWidth - 60, 17.5, 28, 15});
    newFlag_->setImageNamed("myPage_new.png");
    newFlag_->setHidden(true);
    card_->addSubview(newFlag_);
    auto arrow = std::make_shared<ui::ImageView>(ui::Rect{kCardWidth - 24, 18, 8, 14});
    arrow->setImageNamed("myPage_disclosure.png");
    card_->addSubview(arrow);
    contentView()->addSubview(card_);
}

std::string MWMyPapeListCell::iconName(int type) {
    static const char* const names[] = {"myPage_record_icon.png",      "myPage_audio_icon.png",
                                        "myPage_vedio_icon.png",       "myPage_history_icon.png",
                                        "myPage_custom_list_icon.png", "myPage_favorite_icon.png",
                                        "myPage_downloading_icon.png", "myPage_setting_icon.png"};
    return type >= 1 && type <= 8 ? names[type - 1] : "";
}

int64_t MWMyPapeListCell::countForType(int type) {
    switch (type) {
    case 1:
        return int64_t(CDRecord::getOrderedByCreateTime().size());
    case 2:
        return MWMyStoriesManager::sharedInstance()->audioCount();
    case 3:
        return MWMyStoriesManager::sharedInstance()->videoCount();
    case 4:
        return int64_t(MWLocalStoryHandler::readStorysFromHistory().size() +
                       MWLocalStoryHandler::readStorysFromVideoHistory().size());
    case 5:
        return int64_t(MWLocalStoryHandler::readUserDefinedFolders().size());
    case 6:
        return int64_t(MWLocalStoryHandler::readStorysFromMyLove().size());
    case 7:
        return int64_t(MWDownLoadManager::sharedInstance()->downLoadingStorys().size());
    default:
        return 0;
    }
}

bool MWMyPapeListCell::hasNewItems(int type) {
    switch (type) {
    case 2:
        return MWMyStoryBadgeHelper::returnLocalBadgeCounts() >= 1;
    case 3:
        return MWMyStoryBadgeHelper::returnLocalVideoBadgeCounts() >= 1;
    case 5:
        return markFileHasEntries(MWMyStoryBadgeHelper::newAddedCustomListsFile());
    case 6:
        return markFileHasEntries(MWMyStoryBadgeHelper::newAddedFavoriteStoryFile());
    case 7:
        return MWMyStoryBadgeHelper::returnDownloadingBadgeCounts() >= 1;
    default:
        return false;
    }
}

void MWMyPapeListCell::update() {
    titleLabel_->setText(cellData_ ? cellData_->name : "");
    iconView_->setImageNamed(iconName(cellType_));
    if (cellType_ == 8) {
        countLabel_->setHidden(true);
        titleLabel_->setFrame(ui::Rect{52, 17, 180, 18});
        return;
    }
    countLabel_->setHidden(false);
    countLabel_->setText("共" + std::to_string(countForType(cellType_)) + "个");
    titleLabel_->setFrame(ui::Rect{52, 11, 180, 18});
}
