#pragma once
// MWMyPapeListCell: one row of the My tab, a white card (300 × 50) with the row's icon, its title, the line
// "共%d个" with the count read live from the row's store, a disclosure arrow and a hidden new-item flag.
//
// Row types: 1 recordings, 2 local audio, 3 local video, 4 recently played, 5 user lists, 6 favourites,
// 7 downloading, 8 settings (no count line; the title centred).
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One row's entry.
struct MWMyListData {
    std::string name;
};

class MWMyPapeListCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWMyPapeListCell";

    MWMyPapeListCell();
    static std::shared_ptr<MWMyPapeListCell> create();

    const std::shared_ptr<MWMyListData>& cellData() const { return cellData_; }
    void setCellData(std::shared_ptr<MWMyListData> data) { cellData_ = std::move(data); }
    int cellType() const { return cellType_; }
    void setCellType(int type) { cellType_ = type; }

    // Shows or hides the new-item flag.
    void drawBadge(bool show) { newFlag_->setHidden(!show); }
    // Title, icon and count of the entry and type.
    void update();

    // The icon picture of a row type; empty for an unknown type.
    static std::string iconName(int type);
    // The count a row type shows, read from its store now; 0 for the settings row.
    static int64_t countForType(int type);
    // Whether a row type's new-item flag shows, read from the badge counters and new-entry files now.
    static bool hasNewItems(int type);

    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::ImageView>& newFlag() const { return newFlag_; }

private:
    void build();

    std::shared_ptr<MWMyListData> cellData_;
    int cellType_ = 0;
    std::shared_ptr<ui::View> card_;
    std::shared_ptr<ui::ImageView> iconView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::ImageView> newFlag_;
};
