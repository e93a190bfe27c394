#pragma once
// The rows of the message centre (MWMessageCenterCell) and of comment lists (MWCommentCell).
//
// MWMessageCenterCell: setMessageCenterData() then update(rowRect) fills the row: a comment or reply (type
// 1) shows the sender, "回复了你:" or "评论了你:", the text and the sender's avatar; a system notice (type 2)
// shows "系统消息" and its text ("通过审核" when it has none); any other type shows only the time.
// MWCommentCell: setData() shows the commenter, the text with its reply prefix, the time and the avatar; a
// tap on the avatar tells the cell delegate the commenter's user id.
//
// Thread contract: main thread only.
#include <memory>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Label.h"

class MWMessageCenterData;
class MWCommentData;
class MWRoundNetImageView;

class MWMessageCenterCell : public MWBaseCell {
public:
    explicit MWMessageCenterCell(const std::string& reuseIdentifier);
    static std::shared_ptr<MWMessageCenterCell> create(const std::string& reuseIdentifier);

    void setMessageCenterData(std::shared_ptr<MWMessageCenterData> data) {
        messageCenterData_ = std::move(data);
    }
    const std::shared_ptr<MWMessageCenterData>& messageCenterData() const { return messageCenterData_; }
    void update(const ui::Rect& rowRect);
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& replay() const { return replay_; }
    const std::shared_ptr<ui::Label>& textMessage() const { return textMessage_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<MWRoundNetImageView>& recordIconImage() const { return recordIconImage_; }

    // Row height of a message: 85 below three lines, else its text height plus 55.
    static double heightFor(MWMessageCenterData& data);

private:
    void build();
    std::shared_ptr<ui::Label> title_, replay_, textMessage_, timeLabel_;
    std::shared_ptr<MWRoundNetImageView> recordIconImage_;
    std::shared_ptr<ui::View> selectionView_;
    std::shared_ptr<MWMessageCenterData> messageCenterData_;
};

class MWCommentCellDelegate {
public:
    virtual ~MWCommentCellDelegate() = default;
    virtual void fingureClick(int32_t userID) { (void)userID; }
};

class MWCommentCell : public ui::TableViewCell {
public:
    explicit MWCommentCell(const std::string& reuseIdentifier);
    static std::shared_ptr<MWCommentCell> create(const std::string& reuseIdentifier);

    const std::shared_ptr<MWCommentData>& data() const { return data_; }
    void setData(std::shared_ptr<MWCommentData> data);
    void setCellDelegate(std::weak_ptr<MWCommentCellDelegate> d) { cellDelegate_ = std::move(d); }
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<ui::Label>& userName() const { return userName_; }
    const std::shared_ptr<ui::Label>& commentMessage() const { return commentMessage_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<MWRoundNetImageView>& fingureImageView() const { return fingureImageView_; }

    // Row height of a comment: 77 below three lines, else its text height plus 47.
    static double heightFor(MWCommentData& data);

private:
    void build();
    std::shared_ptr<MWCommentData> data_;
    std::shared_ptr<ui::View> selectionView_;
    std::shared_ptr<MWRoundNetImageView> fingureImageView_;
    std::shared_ptr<ui::Label> userName_, commentMessage_, timeLabel_;
    std::weak_ptr<MWCommentCellDelegate> cellDelegate_;
};
