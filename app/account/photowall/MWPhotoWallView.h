#pragma once
// The photo wall grid: at most eight square thumbnails in rows of four. MWPhotoWallView (my wall) adds the
// add tile in the next free slot while fewer than eight photos are shown and an empty-wall picture when
// none is; MWPhotoWallOtherView (another user's wall) has neither and shows network thumbnails.
//
// reloadData() rebuilds everything from the data source: resetFrame (height 98 for one row, 178 for two),
// resetCellViews, resetAddButton, resetEmptyView. Own-wall cells follow MWPhotoWallDataUpdated, so an icon
// file that arrives while a cell is shown replaces its placeholder without a reload.
//
// Thread contract: main thread only. The delegate and data source are not retained.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/account/photowall/MWPhotoData.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWPhotoWallCell;
class MWNetImageView;

class MWPhotoWallViewDelegate {
public:
    virtual ~MWPhotoWallViewDelegate() = default;
    virtual void onClickAddPhoto() {}
    virtual void onClickOnePhoto(const MWPhotoData& photo) { (void)photo; }
};

class MWPhotoWallViewDataSource {
public:
    virtual ~MWPhotoWallViewDataSource() = default;
    virtual size_t countOfPhotos() = 0;
    virtual MWPhotoData photoDataAtIndex(size_t index) = 0;
};

class MWPhotoWallCellDelegate {
public:
    virtual ~MWPhotoWallCellDelegate() = default;
    virtual void onClickCell(MWPhotoWallCell& cell) = 0;
};

class MWPhotoWallCell : public ui::ImageView {
public:
    static constexpr int kPhotoTag = 8801;
    static constexpr int kIllegalTag = 8802;
    static constexpr int kCoverFlagTag = 8803;

    static std::shared_ptr<MWPhotoWallCell> create(ui::Rect frame);
    explicit MWPhotoWallCell(ui::Rect frame);
    ~MWPhotoWallCell() override;

    const MWPhotoData& data() const { return data_; }
    // Stores the data and reloads the cell when it changed.
    void setData(const MWPhotoData& data);
    bool showDefaultFlag() const { return showDefaultFlag_; }
    void setShowDefaultFlag(bool show);
    void setDelegate(std::weak_ptr<MWPhotoWallCellDelegate> d) { delegate_ = std::move(d); }
    virtual void reloadData();

    // The picture shown (the photo view's image).
    ui::ImagePtr shownImage() const;
    const ui::ViewPtr& photoView() const { return photo_; }
    const ui::ViewPtr& illegalMark() const { return illegal_; }
    const ui::ViewPtr& defaultFlag() const { return defaultFlag_; }

    // The accessible text of a picture-only cell, position counted from 1: "照片 3".
    static std::string accessibleText(size_t index);

protected:
    void setUp();
    // The cell's tap (a recogniser, so that tools reaching views by their text can tap the cell).
    void addTapRecognizer();
    virtual void addObserverNotifications();
    virtual void removeObserverNotifications();
    virtual void initImageView();
    virtual void initDefaultFlag();
    virtual void initIllegalMark();

    MWPhotoData data_;
    bool hasData_ = false;
    bool showDefaultFlag_ = false;
    ui::ViewPtr photo_;
    ui::ViewPtr illegal_;
    ui::ViewPtr defaultFlag_;
    std::weak_ptr<MWPhotoWallCellDelegate> delegate_;
    core::ObserverToken updated_;
};

class MWPhotoWallOtherCell : public MWPhotoWallCell {
public:
    static std::shared_ptr<MWPhotoWallOtherCell> create(ui::Rect frame);
    using MWPhotoWallCell::MWPhotoWallCell;
    void reloadData() override;
    std::shared_ptr<MWNetImageView> netImage() const;

protected:
    void addObserverNotifications() override {}
    void removeObserverNotifications() override {}
    void initImageView() override;
    void initDefaultFlag() override;
    void initIllegalMark() override {}
};

class MWPhotoWallView : public ui::View, public MWPhotoWallCellDelegate {
public:
    static constexpr size_t kMaxPhotos = 8;
    // The picture-only add tile's accessible text.
    static constexpr const char* kAddPhotoLabel = "添加照片";
    static constexpr double kOneRowHeight = 98;
    static constexpr double kTwoRowsHeight = 178;

    static std::shared_ptr<MWPhotoWallView> create(ui::Rect frame);
    explicit MWPhotoWallView(ui::Rect frame) : ui::View(frame) {}

    void setDelegate(std::weak_ptr<MWPhotoWallViewDelegate> d) { delegate_ = std::move(d); }
    void setDataSource(std::weak_ptr<MWPhotoWallViewDataSource> d) { dataSource_ = std::move(d); }

    void reloadData();
    // The data source's count, at most 8; 0 without a data source.
    size_t countOfPhotos() const;
    MWPhotoData photoDataAtIndex(size_t index) const;

    const std::vector<std::shared_ptr<MWPhotoWallCell>>& cells() const { return cells_; }
    const std::shared_ptr<ui::Button>& addNewButton() const { return addNewButton_; }
    const std::shared_ptr<ui::ImageView>& emptyView() const { return emptyView_; }

    // The add tile's tap: ignored with eight photos shown, else told to the delegate.
    void onClickAddPhoto();
    void onClickCell(MWPhotoWallCell& cell) override;

protected:
    virtual void resetFrame();
    virtual void resetBackgroundImageView() {}
    virtual void resetCellViews();
    virtual void resetAddButton();
    virtual void resetEmptyView();
    void clearCells();
    std::shared_ptr<MWPhotoWallView> self();

    std::vector<std::shared_ptr<MWPhotoWallCell>> cells_;
    std::shared_ptr<ui::Button> addNewButton_;
    std::shared_ptr<ui::ImageView> emptyView_;
    std::weak_ptr<MWPhotoWallViewDelegate> delegate_;
    std::weak_ptr<MWPhotoWallViewDataSource> dataSource_;
};

class MWPhotoWallOtherView : public MWPhotoWallView {
public:
    static std::shared_ptr<MWPhotoWallOtherView> create(ui::Rect frame);
    using MWPhotoWallView::MWPhotoWallView;

protected:
    void resetFrame() override;
    void resetCellViews() override;
    void resetAddButton() override {}
    void resetEmptyView() override {}
};
