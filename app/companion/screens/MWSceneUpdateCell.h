#pragma once
// MWSceneUpdateCell: one row (320 × 70) of the scene update screen: icon, title, description, and on the
// right either the download button, the update button, the download bar or the finish mark, chosen by the
// item's state (downloading, needs an update, installed, otherwise). The new mark shows while the item is
// new to the user (MWUtilityClass::checkZiruDaziSkinIsNew).
//
// MWLocalSceneCell is the installed-item variant of the scene manager: icon, texts and new mark only.
//
// Ownership: the cell retains its item (cellData), which is shared with the download manager's lists.
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

struct MWSceneData;
class MWNetImageView;
class MWSceneProgress;

class MWSceneUpdateCell : public MWBaseCell {
public:
    static constexpr double kRowHeight = 70;

    static std::shared_ptr<MWSceneUpdateCell> create(const std::string& reuseIdentifier);
    MWSceneUpdateCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Shows cellData; nothing without one.
    void updateCell();
    // Queues the item's download unless it is installed and current, or already downloading.
    void downloadPressed(ui::Button& sender);
    void onClickUpdateButton();

    const std::shared_ptr<MWSceneData>& cellData() const { return cellData_; }
    void setCellData(std::shared_ptr<MWSceneData> data) { cellData_ = std::move(data); }

    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& description() const { return description_; }
    const std::shared_ptr<ui::Button>& download() const { return download_; }
    const std::shared_ptr<ui::Button>& update() const { return update_; }
    const std::shared_ptr<MWSceneProgress>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::ImageView>& finishFlag() const { return finishFlag_; }
    const std::shared_ptr<ui::ImageView>& newFlag() const { return newFlag_; }

protected:
    // Called once the content is built; the base changes nothing.
    virtual void modifySubclassUi() {}
    void build();

    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> description_;
    std::shared_ptr<ui::Button> download_;
    std::shared_ptr<ui::Button> update_;
    std::shared_ptr<MWSceneProgress> progressView_;
    std::shared_ptr<ui::ImageView> finishFlag_;
    std::shared_ptr<ui::ImageView> newFlag_;
    std::shared_ptr<MWSceneData> cellData_;
};

class MWLocalSceneCell : public MWSceneUpdateCell {
public:
    static std::shared_ptr<MWLocalSceneCell> create(const std::string& reuseIdentifier);
    using MWSceneUpdateCell::MWSceneUpdateCell;

protected:
    void modifySubclassUi() override;
};
