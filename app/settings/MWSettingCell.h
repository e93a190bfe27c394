#pragma once
// MWSettingCell: one settings row on its white card: the title, and either the on/off switch (styles 1 and
// 2) or the disclosure arrow. The switch shows what the delegate answers (a cell without a delegate shows
// off) and a tap on it goes to the delegate, which stores the change and refreshes the cell: the cell never
// keeps a switch state of its own.
//
// Thread contract: main thread only. The delegate is not retained.
#include <memory>

#include "app/settings/MWSettingCellData.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MWSettingCell;

class MWSettingCellDelegate {
public:
    virtual ~MWSettingCellDelegate() = default;
    virtual bool isSwitchOn(MWSettingCell& cell) {
        (void)cell;
        return false;
    }
    virtual void onSwitchChanged(MWSettingCell& cell) { (void)cell; }
};

class MWSettingCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseId = "CELLID";
    static constexpr const char* kSwitchOff = "more_wifi_only_switch_off.png";
    static constexpr const char* kSwitchOn = "more_wifi_only_switch_on.png";

    MWSettingCell();
    static std::shared_ptr<MWSettingCell> create();

    const MWSettingCellData::Ptr& data() const { return data_; }
    // A different row refreshes the cell.
    void setData(const MWSettingCellData::Ptr& data);
    void setDelegate(std::weak_ptr<MWSettingCellDelegate> d) { delegate_ = std::move(d); }

    // Reads the row and the stored state again.
    void refresh();
    // The switch's touch-up-inside.
    void onSwitchChanged();
    // Attaches the "new" picture, shown while the row has style 4 and the check-in knows an update (the
    // list screens do not attach it).
    void initNewVersionFlag();

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Button>& theSwitch() const { return theSwitch_; }
    const std::shared_ptr<ui::ImageView>& arrowFlag() const { return arrowFlag_; }
    const std::shared_ptr<ui::ImageView>& versionFlag() const { return versionFlag_; }
    std::string className() const override { return "MWSettingCell"; }

private:
    void build();

    MWSettingCellData::Ptr data_;
    std::weak_ptr<MWSettingCellDelegate> delegate_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Button> theSwitch_;
    std::shared_ptr<ui::ImageView> arrowFlag_;
    std::shared_ptr<ui::ImageView> versionFlag_;
};
