#pragma once
// MWRecordCell: one 57-point row of the recordings page. The first row invites a new recording (the date
// column reads "今天", the hint "点击这里讲个故事"); every other row shows a recording: its date column
// (hidden when the row above is of the same day), its name, and either its length and state ("未上传",
// "已上传", "已参赛") or the progress indicator ("保存N%", "上传N%", "保存失败"), and the menu button
// "get_more.png". What a row shows comes from MWRecordRows::rowLook, so the page, the command mode and the
// tests read the same answers.
//
// A tap on the row sends `onTap`; the menu button sends `onMenu` (the page opens the row's menu).
//
// Thread contract: main thread only.
#include <functional>
#include <memory>

#include "app/kit/common/MWDateHeaderView.h"
#include "app/kit/common/MWProgressIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CDRecord;

class MWRecordCell : public ui::View {
public:
    static constexpr double kHeight = 57;
    static constexpr double kDateWidth = 70;

    // `record` null: the invitation row. `previous`: the recording of the row above (null for the first).
    MWRecordCell(const ui::Rect& frame, std::shared_ptr<CDRecord> record, std::shared_ptr<CDRecord> previous);
    void build();

    std::function<void()> onTap;
    std::function<void()> onMenu;

    // Redraws from the record.
    void updateCell();

    const std::shared_ptr<CDRecord>& cellData() const { return cellData_; }
    bool isDateHidden() const { return isDateHidden_; }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& timeLength() const { return timeLength_; }
    const std::shared_ptr<ui::Label>& verifyLabel() const { return verifyLabel_; }
    const std::shared_ptr<MWProgressIndicator>& indicator() const { return indicator_; }
    const std::shared_ptr<ui::Button>& popMenuBtn() const { return popMenuBtn_; }

private:
    std::shared_ptr<CDRecord> cellData_;
    std::shared_ptr<CDRecord> previousCellData_;
    std::shared_ptr<ui::Button> tapArea_;
    std::shared_ptr<MWDateHeaderView> dateHeaderView_;
    std::shared_ptr<ui::Label> todayLabel_;
    std::shared_ptr<ui::View> cellContentView_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> timeLength_;
    std::shared_ptr<ui::Label> verifyLabel_;
    std::shared_ptr<ui::Button> popMenuBtn_;
    std::shared_ptr<MWProgressIndicator> indicator_;
    std::shared_ptr<ui::View> hintView_;
    std::shared_ptr<ui::View> lastHorizontalView_;
    bool isDateHidden_ = false;
};
