#pragma once
// MWConfigViewController: the settings root reached from the "My" tab. Five rows: 常用设置 and 功能开关
// (the two settings lists), 意见反馈 (the feedback page), 关于蓝豆豆呀 (the about list, badged while an
// update is known) and 分享蓝豆豆呀, which shows the share panel with this screen as its delegate: a picked
// target recommends the application (MWApplicationShare).
//
// Thread contract: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/community/MWShareView.h"
#include "app/settings/MWSettingTableViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// The root's row: the card with a title and the disclosure arrow.
class MWConfigCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseId = "config";
    MWConfigCell();
    static std::shared_ptr<MWConfigCell> create();
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name);
    std::string className() const override { return "MWConfigCell"; }

private:
    std::shared_ptr<ui::Label> title_;
    std::string name_;
};

class MWConfigViewController : public MWSettingTableViewController, public MWShareViewDelegate {
public:
    static constexpr const char* kTitle = "设置";
    static constexpr int kUpdateBadgeTag = 965;
    static constexpr int kAboutRow = 3;

    MWConfigViewController();

    const std::vector<std::string>& configs() const { return configs_; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

    // The share panel's choice: the application share.
    void shareItemClick(int tag) override;

protected:
    std::string pageTitle() const override { return kTitle; }

private:
    std::vector<std::string> configs_;
};
