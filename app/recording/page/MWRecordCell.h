#pragma once
// MWRecordCell: one 57-point row of the recordings page. The first row invites a new recording (the date
// column reads "今天", the hint "点击这里讲个故事"); every other row shows a recording: its date column
// (hidden when the row above is of the same day), its name, and either its length and state ("未上传",
// "已上传", "已参赛") or the progress indicator ("保存N%", "上传N%", "保存失败"), and the menu button
// "get_more.png". What a row shows comes from MWRecordRows::rowLook, so the page, the command mode and the
// tests read the same answers.
//
// A tap on the row sends `onTap`; the menu button sends `onMenu` (the page opens the row's menu). A tap on
// the date column, while it is shown, does nothing.
//
// A row follows its recording while it is shown, without the table being reloaded. It remembers the values
// it last drew of the four observed keys (pcmConvertToMp3Progress, uploadState, uploadProgress,
// audio_hasShared) and, whenever a notice says the recording may have moved, reacts to each key that
// changed:
// - conversion progress: "保存N%" while the conversion runs; at 1.0 the indicator hides;
// - upload state: "点击继续" (2), "等待中" (3), "上传失败" (4), then a redraw;
// - upload progress: "上传N%", then a redraw (the uploaded state comes from the server's answer through
//   the upload queue, never from the progress reaching 1.0);
// - shared on the server: a redraw.
// The notices: "cellUpdateNotification" (a full redraw), the recorder's conversion progress and failure,
// the upload queue's success and failure (all matched by object id), and "UploadProgressFromRequest" while
// the queue is sending this row's recording. Whoever writes one of the keys without a notice (the page's
// tap rule) calls observeValueChanges().
//
// Thread contract: main thread only; "UploadProgressFromRequest" may arrive on another thread and is
// handed to the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/kit/common/MWDateHeaderView.h"
#include "app/kit/common/MWProgressIndicator.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CDRecord;

class MWRecordCell : public ui::View {
public:
    static constexpr double kHeight = 57;
    static constexpr double kDateWidth = 70;
    // The menu button's accessible text (its picture is a sign only).
    static constexpr const char* kMenuLabel = "更多";

    // `record` null: the invitation row. `previous`: the recording of the row above (null for the first).
    MWRecordCell(const ui::Rect& frame, std::shared_ptr<CDRecord> record, std::shared_ptr<CDRecord> previous);
    void build();

    std::function<void()> onTap;
    std::function<void()> onMenu;

    // Redraws from the record.
    void updateCell();
    // Moves the row to another recording (null: the invitation row) and redraws it.
    void setCellData(std::shared_ptr<CDRecord> record, std::shared_ptr<CDRecord> previous);
    // Reacts to every observed key of the record that changed since the row last looked (see above).
    void observeValueChanges();
    // The thin line under the row (the list's last row only).
    void setShowsBottomLine(bool shown) { lastHorizontalView_->setHidden(!shown); }
    bool showsBottomLine() const { return !lastHorizontalView_->isHidden(); }

    const std::shared_ptr<CDRecord>& cellData() const { return cellData_; }
    bool isDateHidden() const { return isDateHidden_; }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& timeLength() const { return timeLength_; }
    const std::shared_ptr<ui::Label>& verifyLabel() const { return verifyLabel_; }
    const std::shared_ptr<MWProgressIndicator>& indicator() const { return indicator_; }
    const std::shared_ptr<ui::Button>& popMenuBtn() const { return popMenuBtn_; }

private:
    // The observed keys as the row last saw them.
    struct Observed {
        float convertProgress = 0;
        int64_t uploadState = 0;
        float uploadProgress = 0;
        std::optional<int64_t> audioHasShared;
        bool operator==(const Observed&) const = default;
    };
    static Observed observe(CDRecord& record);
    void observeRecord();
    bool isMine(const std::shared_ptr<CDRecord>& record) const;
    void convertProgressChanged(float progress);
    void uploadStateChanged(int64_t state);
    void uploadProgressChanged(float progress);
    // The request sending this row's recording reported `progress` of its body.
    void requestProgressChanged(float progress);
    // The indicator in place of the length and the state.
    void showIndicator(bool shown);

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
    Observed seen_;
    std::vector<core::ObserverToken> observers_;
};
