#pragma once
// The pieces of the baby-show tab: its header (MWBabyShowPlayView: record, contests and my page buttons,
// the message badge on my page), one row per rank class (MWBabyshowHomeCell: title, more button and the
// class's first entries as horizontally scrolling tiles) and the tile of a row (MWGVRankClassStoryMetaCell).
//
//   auto cell = MWBabyshowHomeCell::create("CELL_ID");
//   cell->setDelegate(screen);
//   cell->setCellData(rankClass);   // the same object again leaves the row as it is
//
// Delegates are not retained. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/contest/screens/MWGVBaseCellView.h"
#include "app/protocol/transport/MWGVData.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

class MWBadgeImageView;

// A tile of a row, 82 x 98: a 72-point picture and one line (the user's name in user classes, else the
// recording's name). Setting an entry always rebuilds picture and line.
class MWGVRankClassStoryMetaCell : public MWGVBaseCellView {
public:
    static constexpr double kWidth = 82;
    static constexpr double kHeight = 98;
    explicit MWGVRankClassStoryMetaCell(ui::Rect frame);

    int index() const { return index_; }
    void setIndex(int i) { index_ = i; }
    int ctype() const { return ctype_; }
    void setCtype(int c) { ctype_ = c; }
    void setData(std::shared_ptr<MWParticipatedData> data) override;
    void refresh() override;
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }

private:
    int index_ = 0;
    int ctype_ = 0;
    std::shared_ptr<ui::Label> nameLabel_;
};

class MWBabyShowDelegate {
public:
    virtual ~MWBabyShowDelegate() = default;
    virtual void clickButton(int index) = 0;
};

// The 320 x 130 header: buttons 0 record (tag 9800), 1 contests (9801), 2 my page (9802, with the badge).
class MWBabyShowPlayView : public ui::View {
public:
    static constexpr int kFirstButtonTag = 9800;
    static constexpr double kHeight = 130;
    // The buttons are pictures of these words; they answer to them as their accessible names.
    static constexpr const char* kRecordButtonName = "讲故事";
    static constexpr const char* kContestButtonName = "参加比赛";
    static constexpr const char* kMyShowButtonName = "我的宝贝秀";
    static std::shared_ptr<MWBabyShowPlayView> create();
    MWBabyShowPlayView();

    void setDelegate(std::weak_ptr<MWBabyShowDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ui::Button> button(int index) const;
    void buttonClicked(ui::Button& sender);
    // Shows the badge with the count over the my-page button; a badge already shown takes the new count.
    void addUpdateTagWithCount(int64_t count);
    void removeUpdateTag();
    // The shown badge's text, empty when none is shown.
    std::string badgeText() const;

private:
    std::weak_ptr<MWBabyShowDelegate> delegate_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::shared_ptr<MWBadgeImageView> badge_;
};

class MWBabyshowHomeCell;

class MWBabyshowHomeCellDelegate {
public:
    virtual ~MWBabyshowHomeCellDelegate() = default;
    virtual void cell(MWBabyshowHomeCell&, const std::shared_ptr<MWGVMetaData>&) {}
    virtual void onClickMoreButton(MWBabyshowHomeCell&) {}
};

// A rank class's row, 136 points high.
class MWBabyshowHomeCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 136;
    // The more button's picture shows this word; the button answers to it as its accessible name.
    static constexpr const char* kMoreButtonName = "更多";
    static constexpr double kTileStep = 88;
    static std::shared_ptr<MWBabyshowHomeCell> create(const std::string& reuseID);
    explicit MWBabyshowHomeCell(const std::string& reuseID);

    const std::shared_ptr<MWRankClassMetaData>& cellData() const { return cellData_; }
    // A different class object rebuilds the row; the same object again leaves it unchanged.
    void setCellData(std::shared_ptr<MWRankClassMetaData> data);
    void reloadData();
    void setDelegate(std::weak_ptr<MWBabyshowHomeCellDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::Button>& moreButton() const { return moreButton_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<MWGVRankClassStoryMetaCell>>& tiles() const { return tiles_; }
    void onTap(const std::shared_ptr<MWGVRankClassStoryMetaCell>& tile);
    void stopLoading();
    void reload();

private:
    void build();

    std::shared_ptr<MWRankClassMetaData> cellData_;
    std::weak_ptr<MWBabyshowHomeCellDelegate> delegate_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Button> moreButton_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<std::shared_ptr<MWGVRankClassStoryMetaCell>> tiles_;
};
