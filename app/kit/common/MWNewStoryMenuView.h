#pragma once
// MWNewStoryMenuView: the bottom sheet a screen opens from the menu button of a story row, a recording
// row or a custom list. The caller picks one of 32 menu types, which fixes the rows (each an icon, a text
// and a function type), passes a title and an opaque user object, and is told the chosen function type
// through its delegate once the sheet has slid away. Function types 13 to 18 are inert grey rows; 19
// means nothing was chosen.
//
// Usage: keep the menu in a member (clear the previous menu's delegate first), create it with
// initWithType(type, title), set delegate and userInfo, showMenuView(); in selectEvent read userInfo back.
// Ownership: the window holds the menu while shown; it removes itself after closing, so the caller's
// member keeps it afterwards. The delegate is not retained. Main thread only.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class MWNewStoryMenuView;

class MWNewStoryMenuViewSelectDelegate {
public:
    virtual ~MWNewStoryMenuViewSelectDelegate() = default;
    virtual void selectEvent(MWNewStoryMenuView& menu, int32_t functionType) {
        (void)menu;
        (void)functionType;
    }
};

// One row's data, copied from an item ("image", "text", "functionType").
struct MWNewStoryMenuCellData {
    std::string imageStr;
    std::string textStr;
    std::string functionType;
    static MWNewStoryMenuCellData transToCellDataWithDic(const core::Json& item);
};

class MWNewStoryMenuCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWNewStoryMenuCell";
    MWNewStoryMenuCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Shows mydata: the icon and the text, grey for the inert function types 13 to 18.
    void updateCell();
    void layoutSubviews() override;

    MWNewStoryMenuCellData mydata;
    const std::shared_ptr<ui::ImageView>& functionImageView() const { return functionImageView_; }
    const std::shared_ptr<ui::Label>& txtlabel() const { return txtlabel_; }

private:
    std::shared_ptr<ui::ImageView> functionImageView_;
    std::shared_ptr<ui::Label> txtlabel_;
    // The row's separator, drawn by the row across its whole width (the sheet's rows have no inset).
    std::shared_ptr<ui::View> separatorLine_;
};

class MWNewStoryMenuView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr int32_t kNothingChosen = 19;
    static constexpr double kRowHeight = 52;
    static constexpr double kHeaderHeight = 88;
    static constexpr int kMenuTypeCount = 32;

    // A view of the main screen's bounds without rows (any frame given is ignored).
    static std::shared_ptr<MWNewStoryMenuView> init();
    // The sheet for a menu type (outside 0..31: no rows).
    static std::shared_ptr<MWNewStoryMenuView> initWithType(int type);
    // The same with a title bar when the title is not empty.
    static std::shared_ptr<MWNewStoryMenuView> initWithType(int type, const std::string& title);

    MWNewStoryMenuView();

    // Resets the choice and puts the menu on the key window with the opening transitions.
    void showMenuView();
    // Starts the closing transitions (also the action of the mask's and the header's taps).
    void removeView();
    // End of the sheet's closing transition: tells the delegate of a chosen row, then removes the menu.
    void animationDidStop(bool finished);
    // Rebuilds the header with the title bar (when the title is not empty).
    void resetBorderView();

    // Items of the menu's type, and the function types of its rows in order.
    const std::vector<core::Json>& items() const { return items_; }
    const std::vector<core::Json>& typeItems() const { return typeItems_; }
    std::vector<int32_t> rowFunctionTypes() const;

    bool selectFunction() const { return selectFunction_; }
    int32_t functionType() const { return functionType_; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const std::shared_ptr<ui::View>& borderView() const { return borderView_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& animationView() const { return animationView_; }
    const std::shared_ptr<ui::View>& blackMaskView() const { return blackMaskView_; }
    std::shared_ptr<MWNewStoryMenuViewSelectDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWNewStoryMenuViewSelectDelegate> d) { delegate_ = std::move(d); }
    const std::any& userInfo() const { return userInfo_; }
    void setUserInfo(std::any info) { userInfo_ = std::move(info); }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override;

private:
    void initItemsDataWithImageName(const std::string& image, const std::string& text, int functionType);
    void initTableViewWithArray(const std::vector<int>& indices);

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> blackMaskView_;
    std::vector<core::Json> items_;
    std::shared_ptr<ui::View> animationView_;
    bool selectFunction_ = false;
    int32_t functionType_ = kNothingChosen;
    std::string title_;
    std::shared_ptr<ui::View> borderView_;
    std::weak_ptr<MWNewStoryMenuViewSelectDelegate> delegate_;
    std::any userInfo_;
    std::vector<core::Json> typeItems_;
    bool closing_ = false;
};
