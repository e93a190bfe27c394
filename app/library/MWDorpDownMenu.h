#pragma once
// MWDorpDownMenu: the sort drop-down of the local stories screen. A table of the three sort orders hangs
// above the menu's view; showMenu() slides it down over a dimming mask, and a tap on a row (or on the
// rest of the view, which cancels) slides it away again, takes the menu off its superview and then tells
// the delegate.
//
//     auto menu = MWDorpDownMenu::initWithIndex(current);   // `current` is drawn highlighted
//     menu->setMenuDelegate(screen);
//     screen->view()->addSubview(menu);
//     menu->showMenu();
//
// The owner adds the view to its screen before each showMenu(); hideMenu() removes it when its slide
// ends, so a menu is reused across openings. The delegate is not retained. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class MWDorpDownMenuDelegate {
public:
    virtual ~MWDorpDownMenuDelegate() = default;
    // A row was chosen (after the menu began to hide).
    virtual void menuItemClick(int row) { (void)row; }
    // The user tapped outside the rows.
    virtual void menuCancelClick() {}
};

class MWDorpDownMenu : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 58;
    // The accessible text of the clear tap area under the rows, which closes the menu.
    static constexpr const char* kCancelLabel = "取消排序";
    static constexpr double kTableHeight = 3 * kRowHeight;
    static constexpr double kSlideSeconds = 0.3;
    static constexpr double kMaskAlpha = 0.5;

    // The screen's width and its height less 64, at the top; `index` is the highlighted row.
    static std::shared_ptr<MWDorpDownMenu> initWithIndex(int index);
    explicit MWDorpDownMenu(int index);

    void showMenu();
    void hideMenu();

    const std::vector<std::string>& list() const { return list_; }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    std::shared_ptr<MWDorpDownMenuDelegate> menuDelegate() const { return menuDelegate_.lock(); }
    void setMenuDelegate(std::weak_ptr<MWDorpDownMenuDelegate> d) { menuDelegate_ = std::move(d); }

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::View>& maskView() const { return maskView_; }
    const std::shared_ptr<ui::Button>& tapArea() const { return tapArea_; }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void build();
    void tapAreaPressed();

    std::vector<std::string> list_;
    int index_ = 0;
    std::weak_ptr<MWDorpDownMenuDelegate> menuDelegate_;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::View> maskView_;
    std::shared_ptr<ui::Button> tapArea_;
};
