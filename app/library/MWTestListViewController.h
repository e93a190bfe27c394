#pragma once
// MWTestListViewController: a minimal list over the plain action, with MWTestCell rows (picture, title
// and a second line). Its action is a plain MWBaseAction without a delegate, so it never answers by
// itself: whoever fills the list hands the answer to onAction(). Each row shows its object's iconURL in
// the picture and its title in the title label; objects of other kinds leave the row empty. Selecting a
// row does nothing.
//
// MWTestCell holds views it does not make itself (they are given to it, as a layout file would); the list
// gives every row it makes the three views, so each row can show its object.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/library/MWTableViewController.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWTestCell : public ui::TableViewCell {
public:
    explicit MWTestCell(ui::TableViewCellStyle style = ui::TableViewCellStyle::Default,
                        std::string reuseIdentifier = {})
        : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

    const std::shared_ptr<MWNetImageView>& netImageView() const { return netImageView_; }
    void setNetImageView(std::shared_ptr<MWNetImageView> v) { netImageView_ = std::move(v); }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    void setTitleLabel(std::shared_ptr<ui::Label> v) { titleLabel_ = std::move(v); }
    const std::shared_ptr<ui::Label>& descLabel() const { return descLabel_; }
    void setDescLabel(std::shared_ptr<ui::Label> v) { descLabel_ = std::move(v); }

private:
    std::shared_ptr<MWNetImageView> netImageView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> descLabel_;
};

class MWTestListViewController : public MWListViewController {
public:
    static constexpr double kRowHeight = 57;

    // A plain action without a delegate (made when there is none).
    std::shared_ptr<MWBaseAction> action() override;
    // An MWTestCell with its picture (10, 5, 47, 47), title (67, 8, 243, 22) and second line (67, 32,
    // 243, 18) views in its content view.
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(const ui::IndexPath& ip,
                                                                      const std::string& identifier) override;
    using MWListViewController::updateTableViewCell;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
};
