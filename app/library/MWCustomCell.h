#pragma once
// MWCustomCell: one row of the user-list screens: the list's icon, its name, the count of its stories
// ("共有%d故事") and a menu button at the right end that asks the delegate to open the list's menu.
//
//     auto cell = std::make_shared<MWCustomCell>(ui::TableViewCellStyle::Default, MWCustomCell::kIdentifier);
//     cell->setPopMenuDelegate(screen);
//     cell->setCustomFolder(folder);
//     cell->update();
//
// The list is read on every update (name and count come from the store), so a reused cell shows the list
// it was last given. The delegate is not retained. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "app/kit/base/MWBaseCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CDFolder;
class MWCustomCell;

class MWCustomCellDelegate {
public:
    virtual ~MWCustomCellDelegate() = default;
    // The row's menu button was pressed.
    virtual void customListPopMenClick(MWCustomCell& cell) { (void)cell; }
};

class MWCustomCell : public MWBaseCell {
public:
    static constexpr const char* kIdentifier = "MWCustomCell";
    static constexpr double kHeight = 66;
    static constexpr const char* kIconImage = "myPage_custom_list_icon.png";
    static constexpr const char* kMenuImage = "cell_more_btn.png";
    // The picture-only menu button's accessible text.
    static constexpr const char* kMenuLabel = "更多";

    MWCustomCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Fills the name and the count label from customFolder (empty texts without a list).
    void update();
    // The menu button's action: tells the delegate, if any.
    void popMenuBtnPressed();

    // "共有%d故事".
    static std::string countText(int64_t count);

    const std::shared_ptr<CDFolder>& customFolder() const { return customFolder_; }
    void setCustomFolder(std::shared_ptr<CDFolder> folder) { customFolder_ = std::move(folder); }
    const std::shared_ptr<ui::Label>& title() const { return title_; }
    const std::shared_ptr<ui::Label>& storyCountLabel() const { return storyCountLabel_; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<ui::Button>& menuButton() const { return menuButton_; }
    std::shared_ptr<MWCustomCellDelegate> popMenuDelegate() const { return popMenuDelegate_.lock(); }
    void setPopMenuDelegate(std::weak_ptr<MWCustomCellDelegate> d) { popMenuDelegate_ = std::move(d); }

private:
    std::shared_ptr<CDFolder> customFolder_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> storyCountLabel_;
    std::shared_ptr<ui::ImageView> iconView_;
    std::shared_ptr<ui::Button> menuButton_;
    std::shared_ptr<ui::View> lineView_;
    std::weak_ptr<MWCustomCellDelegate> popMenuDelegate_;
};

// MWAddNewCustomListCell: the last row of the user-list screens, "创建自定义列表" beside a plus icon. It has
// no data; the screen acts on its tap. Main thread only.
class MWAddNewCustomListCell : public MWBaseCell {
public:
    static constexpr const char* kIdentifier = "MWAddNewCustomListCell";
    static constexpr const char* kText = "创建自定义列表";
    static constexpr const char* kPlusImage = "myPage_add.png";

    MWAddNewCustomListCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    const std::shared_ptr<ui::Label>& textLabelView() const { return label_; }
    const std::shared_ptr<ui::ImageView>& plusView() const { return plusView_; }

private:
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ImageView> plusView_;
};
