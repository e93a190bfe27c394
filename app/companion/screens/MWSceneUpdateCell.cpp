#include "app/companion/screens/MWSceneUpdateCell.h"

#include "app/companion/MWAnimationDownloadManager.h"
#include "app/companion/MWSceneData.h"
#include "app/companion/screens/MWSceneProgress.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/protocol/MWNetImageView.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"

namespace {

std::shared_ptr<ui::ImageView> sceneCellPicture(const std::string& name, const ui::Rect& frame) {
    auto view = std::make_shared<ui::ImageView>(frame);
    view->setImageNamed(name);
    return view;
}

} // namespace

std::shared_ptr<MWSceneUpdateCell> MWSceneUpdateCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MWSceneUpdateCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    cell->build();
    return cell;
}

std::shared_ptr<MWLocalSceneCell> MWLocalSceneCell::create(const std::string& reuseIdentifier) {
    auto cell = std::make_shared<MWLocalSceneCell>(ui::TableViewCellStyle::Default, reuseIdentifier);
    cell->build();
    return cell;
}

MWSceneUpdateCell::MWSceneUpdateCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : MWBaseCell(style, std::move(reuseIdentifier)) {}

void MWSceneUpdateCell::build() {
    const auto& content = contentView();
    const ui::Rect icon(9, 10, 49, 49);
    iconView_ = std::make_shared<MWNetImageView>(icon);
    iconView_->setTag(kPictureTag);
    iconView_->setDefaultImage(MWNetImageView::cachedBundleImage("bundle://cell_onestory_default.png"));
    content->addSubview(iconView_);

    newFlag_ = sceneCellPicture("newFlag.png", ui::Rect(icon.maxX() - 22, icon.y(), 22, 21));
    newFlag_->setHidden(true);
    content->addSubview(sceneCellPicture("iconMask.png", ui::Rect(icon.x() - 3, icon.y() - 3, 55, 55)));
    content->addSubview(newFlag_);

    title_ = std::make_shared<ui::Label>(ui::Rect(icon.maxX() + 10, 16, 180, 18));
    title_->setTextAlignment(ui::TextAlignment::Left);
    title_->setTextColor(ui::Color::black());
    title_->setFont(ui::Font::system(17));
    title_->setBackgroundColor(ui::Color::clear());
    content->addSubview(title_);

    description_ =
        std::make_shared<ui::Label>(ui::Rect(title_->frame().x(), title_->frame().maxY() + 8, 180, 13));
    description_->setFont(ui::Font::system(12));
    description_->setTextColor(ui::Color::rgb(103, 103, 103));
    description_->setBackgroundColor(ui::Color::clear());
    content->addSubview(description_);

    auto self = std::static_pointer_cast<MWSceneUpdateCell>(shared_from_this());
    download_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(252, 21, 51, 29));
    download_->setImageNamed("skin_download_normal.png");
    download_->setAccessibilityLabel("下载");
    download_->setImageNamed("skin_download_press.png", ui::ControlStateHighlighted);
    download_->addTarget(self, &MWSceneUpdateCell::downloadPressed, ui::ControlEventTouchUpInside);
    content->addSubview(download_);

    update_ = ui::Button::create(ui::ButtonType::Custom, ui::Rect(252, 21, 51, 29));
    update_->setImageNamed("skin_update_normal.png");
    update_->setAccessibilityLabel("更新");
    update_->setImageNamed("skin_update_press.png", ui::ControlStateHighlighted);
    update_->addTarget(self, &MWSceneUpdateCell::onClickUpdateButton, ui::ControlEventTouchUpInside);
    update_->setHidden(true);
    content->addSubview(update_);

    finishFlag_ = sceneCellPicture("skin_download_finish.png", ui::Rect(268, 28, 21, 14));
    finishFlag_->setHidden(true);
    content->addSubview(finishFlag_);

    progressView_ = std::make_shared<MWSceneProgress>(ui::Rect(252, 37, 51, 6));
    progressView_->setProgress(0);
    progressView_->setHidden(true);
    content->addSubview(progressView_);

    auto line = std::make_shared<ui::View>(ui::Rect(0, 69, 320, 1));
    line->setBackgroundColor(ui::Color::rgb(220, 220, 220));
    content->addSubview(line);

    modifySubclassUi();
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void MWLocalSceneCell::modifySubclassUi() {
    for (auto* slot : {&download_, &update_}) {
        if (*slot) (*slot)->removeFromSuperview();
        slot->reset();
    }
    if (progressView_) progressView_->removeFromSuperview();
    progressView_.reset();
    if (finishFlag_) finishFlag_->removeFromSuperview();
    finishFlag_.reset();
}

void MWSceneUpdateCell::updateCell() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!cellData_) return;
    const MWSceneData& d = *cellData_;
    iconView_->setUrlPath(d.iconUrl);
    title_->setText(d.title);
    description_->setText(d.desc);
    newFlag_->setHidden(!MWUtilityClass::checkZiruDaziSkinIsNew(d.fileId, d.stamp));
    if (progressView_) progressView_->setProgress(d.downloadProgress);
    // First match wins: downloading, needs an update, installed, otherwise.
    const bool downloading = d.isInDownloading;
    const bool updating = !downloading && d.needUpdate;
    const bool installed = !downloading && !updating && d.isInLocal;
    if (progressView_) progressView_->setHidden(!downloading);
    if (update_) update_->setHidden(!updating);
    if (finishFlag_) finishFlag_->setHidden(!installed);
    if (download_) download_->setHidden(downloading || updating || installed);
}

void MWSceneUpdateCell::onClickUpdateButton() {
    if (update_) downloadPressed(*update_);
}

void MWSceneUpdateCell::downloadPressed(ui::Button&) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (!cellData_) return;
    MWSceneData& d = *cellData_;
    if (!d.needUpdate && (d.isInLocal || d.isInDownloading)) return;
    d.isInDownloading = true;
    MWAnimationDownloadManager::shared()->addOneRequestToQueue(cellData_);
    MWStatHelper::reportEvent("MWStat_4_6_SceneAndAnimationDownloadCounts", std::to_string(d.fileId));
    updateCell();
}
