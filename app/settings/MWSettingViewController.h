#pragma once
// MWSettingViewController: one group of settings rows (0 常用设置, 1 功能开关, 2 意见反馈, 3 关于蓝豆豆呀)
// from MWSettingCellData::allCellData(). It answers the cells' switch questions from the stored settings
// (never from a cached state) and stores their changes with the side effects each switch has:
//   code 1   "DownloadWifiOnly"; turning it on first pauses every download
//   code 17  "videoEnable"; turning it off first pauses every video download
//   code 193 the companion character (stored the other way round, as "switched off")
//   other    the home entry's feature switch (MWSettingCellData::categorySwitchOnOff)
// Row taps go to MWSettingCellClickedManager.
//
// Thread contract: main thread only.
#include <functional>
#include <memory>

#include "app/settings/MWSettingCell.h"
#include "app/settings/MWSettingCellData.h"
#include "app/settings/MWSettingTableViewController.h"
#include "platform/ui/TableView.h"

class MWSettingViewController : public MWSettingTableViewController, public MWSettingCellDelegate {
public:
    static constexpr int kUpdateBadgeTag = 988;

    // The group shown (0 to 3; anything else shows group 0). The downloads page opens group 0.
    explicit MWSettingViewController(int group = 0);

    // Group titles; "" outside 0 to 3.
    static const char* titleOfGroup(int group);

    int type() const { return type_; }
    const MWSettingCellData::Group& dataSource() const { return dataSource_; }

    // The stored state of a row's switch, and a change of it (the cell's delegate calls).
    static bool isSwitchOnForData(const MWSettingCellData& data);
    static void setSwitchForData(const MWSettingCellData& data, bool on);

    // What the download switches pause: the download engine's pauseAll and pauseAllVideo unless a test
    // puts recorders in their place (empty functions restore the engine).
    struct DownloadPausers {
        std::function<void()> pauseAll;
        std::function<void()> pauseAllVideo;
    };
    static void setDownloadPausersForTesting(DownloadPausers pausers);

    void viewDidLoad() override;

    bool isSwitchOn(MWSettingCell& cell) override;
    void onSwitchChanged(MWSettingCell& cell) override;

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

protected:
    std::string pageTitle() const override { return titleOfGroup(type_); }

private:
    int type_;
    MWSettingCellData::Group dataSource_;
};
