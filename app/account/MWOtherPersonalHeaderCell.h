#pragma once
// MWOtherPersonalHeaderCell: the totals row (37 points) at the top of both baby-show pages: the number of
// works and the praise, listen, share and comment totals, each shortened to "<v / 10000>W" from 100000 on.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/account/MWHomePageData.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWOtherPersonalHeaderCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWOtherPersonalHeaderCell";
    static constexpr double kHeight = 37;

    MWOtherPersonalHeaderCell();
    static std::shared_ptr<MWOtherPersonalHeaderCell> create();

    const std::shared_ptr<MWHomePageData>& cellData() const { return cellData_; }
    void setCellData(std::shared_ptr<MWHomePageData> data) { cellData_ = std::move(data); }
    // Fills and lays out the five labels from cellData (zeros without one).
    void update();

    // "<prefix> <v>", or "<prefix> <v / 10000>W" when v ≥ 100000.
    static std::string totalText(const std::string& prefix, int32_t value);

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& praise() const { return praise_; }
    const std::shared_ptr<ui::Label>& listen() const { return listen_; }
    const std::shared_ptr<ui::Label>& share() const { return share_; }
    const std::shared_ptr<ui::Label>& comment() const { return comment_; }

private:
    void build();

    std::shared_ptr<MWHomePageData> cellData_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> praise_;
    std::shared_ptr<ui::Label> listen_;
    std::shared_ptr<ui::Label> share_;
    std::shared_ptr<ui::Label> comment_;
};
