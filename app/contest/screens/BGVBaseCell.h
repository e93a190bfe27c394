#pragma once
// Tower cells: table cells that each hold three entry tiles. The recommended and hottest towers start with
// a taller top cell (one 210-point tile and two 104-point tiles, 212 points high); the rows after it hold
// three 104-point tiles (106 points high). 2-point margins and gaps throughout; cells are 320 points wide.
//
//   auto cell = BGVBaseCell::create<BGVHotTowerCommonCell>(clickDelegate, "hotCommon");
//   cell->setIsWhiteNoneImageFirst(row % 2 == 0);   // empty tiles of neighbouring rows alternate
//   cell->leftCellView()->setData(entry);
//
// A tap on a tile that shows an entry (non-zero recordID) reaches the click delegate as onClickCellView;
// empty positions do not react. Reused cells keep their tiles and only get new entries and picture names.
// Main thread only; the click delegate is not retained.
#include <memory>
#include <string>

#include "app/contest/screens/MWGVBaseCellView.h"
#include "platform/ui/TableViewCell.h"

// All optional; the towers send only onClickCellView.
class BGVCellClickedDelegate {
public:
    virtual ~BGVCellClickedDelegate() = default;
    virtual void onClickCellView(const std::shared_ptr<MWGVBaseCellView>&) {}
    virtual void onClickPersonCellView(const std::shared_ptr<MWGVBaseCellView>&) {}
    virtual void onClickStoryCellView(const std::shared_ptr<MWGVBaseCellView>&, int /*extra*/,
                                      int /*rankId*/) {}
    virtual void onClickMore(int /*tag*/) {}
};

class BGVBaseCell : public ui::TableViewCell {
public:
    // The cells draw nothing themselves: their tiles change only through views' setters, which mark. Each
    // class answers for itself (see ui::View::markedDrawingClass).
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVBaseCell); }
    BGVBaseCell(std::weak_ptr<BGVCellClickedDelegate> delegate, const std::string& reuseID, int type = 0);

    // Makes a cell, builds its tiles (initCellViews) and gives them their pictures (resetCellViews).
    template <typename T>
    static std::shared_ptr<T> create(std::weak_ptr<BGVCellClickedDelegate> delegate,
                                     const std::string& reuseID) {
        auto cell = std::make_shared<T>(std::move(delegate), reuseID);
        cell->initCellViews();
        cell->resetCellViews();
        return cell;
    }

    std::shared_ptr<BGVCellClickedDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<BGVCellClickedDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<MWGVBaseCellView>& leftCellView() const { return leftCellView_; }
    const std::shared_ptr<MWGVBaseCellView>& midCellView() const { return midCellView_; }
    const std::shared_ptr<MWGVBaseCellView>& rightCellView() const { return rightCellView_; }
    const std::shared_ptr<MWGVBaseCellView>& lastCellView() const { return lastCellView_; }
    int type() const { return type_; }
    bool isWhiteNoneImageFirst() const { return isWhiteNoneImageFirst_; }

    // Builds the tiles; the base has none.
    virtual void initCellViews() {}
    // Gives the tiles their default, none and badge pictures; nothing in the base.
    virtual void resetCellViews() {}
    virtual void setIsWhiteNoneImageFirst(bool first) { isWhiteNoneImageFirst_ = first; }
    // Forwards a tile's tap to the click delegate (the base does so for any tile).
    virtual void tapImageView(const std::shared_ptr<ui::View>& tapped);
    // Stop and restart the picture loads of all four tiles.
    void stopLoading();
    void reload();

protected:
    // Puts a tile in the cell and gives it a tap recogniser that calls tapImageView.
    void addTile(const std::shared_ptr<MWGVBaseCellView>& tile);

    std::weak_ptr<BGVCellClickedDelegate> delegate_;
    std::shared_ptr<MWGVBaseCellView> leftCellView_;
    std::shared_ptr<MWGVBaseCellView> midCellView_;
    std::shared_ptr<MWGVBaseCellView> rightCellView_;
    std::shared_ptr<MWGVBaseCellView> lastCellView_;
    int type_ = 0;
    bool isWhiteNoneImageFirst_ = false;
};

// The towers' shared base: only tiles that show an entry react to taps.
class BGVTowerTopCell : public BGVBaseCell {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVTowerTopCell); }
    using BGVBaseCell::BGVBaseCell;
    void tapImageView(const std::shared_ptr<ui::View>& tapped) override;
    static constexpr double kHeight = 212;
};

class BGVRecoTowerTopCell : public BGVTowerTopCell {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVRecoTowerTopCell); }
    using BGVTowerTopCell::BGVTowerTopCell;
    void initCellViews() override;
    void resetCellViews() override;
};

class BGVRecoTowerCommonCell : public BGVRecoTowerTopCell {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVRecoTowerCommonCell); }
    using BGVRecoTowerTopCell::BGVRecoTowerTopCell;
    void initCellViews() override;
    void resetCellViews() override;
    void setIsWhiteNoneImageFirst(bool first) override;
    static constexpr double kHeight = 106;
};

class BGVHotTowerTopCell : public BGVTowerTopCell {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVHotTowerTopCell); }
    using BGVTowerTopCell::BGVTowerTopCell;
    void initCellViews() override;
    void resetCellViews() override;
};

class BGVHotTowerCommonCell : public BGVHotTowerTopCell {
public:
    const std::type_info* markedDrawingClass() const override { return &typeid(BGVHotTowerCommonCell); }
    using BGVHotTowerTopCell::BGVHotTowerTopCell;
    void initCellViews() override;
    void resetCellViews() override;
    void setIsWhiteNoneImageFirst(bool first) override;
    static constexpr double kHeight = 106;
};
