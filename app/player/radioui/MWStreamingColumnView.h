#pragma once
// MWStreamingColumnView: the live radio's column picker, the day's programmes over a dimmed screen. It
// copies the schedule (MWRadioColumManager) when it is made and shows that copy until it closes; only the
// row of the column that was on air when it opened carries the highlight and the listening icon.
//
//     auto picker = MWStreamingColumnView::initWithClumns();
//     picker->setDelegate(radio);             // told removeColumnView once the picker has left
//     picker->showColumnView(onAirColumnID);  // 0 when nothing is on air
//
// Without columns the table is hidden and two message labels say the schedule is still coming. A tap on
// the mask or the close button slides the panel away (0.25 s); at the end of that transition the delegate
// hears removeColumnView and the picker leaves the window.
//
// registerPicker() sets the live radio's columnPickerOpener() (start-up).
// Ownership: the window holds the picker while shown; the delegate is not retained. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/player/radio/MWColumnInfo.h"
#include "app/player/radioui/MWStreamColumnDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// One row of the picker: the column's times and name, and for the column on air a highlight strip and
// the listening icon.
class MWStreamColumnCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "MWStreamColumnCell";
    MWStreamColumnCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Shows the column; `ishide` hides the highlight and the listening icon.
    void updateCell(const MWColumnInfo& column, bool ishide);

    const std::shared_ptr<ui::Label>& backLabel() const { return backLabel_; }
    const std::shared_ptr<ui::Label>& namelabel() const { return namelabel_; }
    const std::shared_ptr<ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<ui::ImageView>& listenView() const { return listenView_; }

private:
    std::shared_ptr<ui::Label> backLabel_;
    std::shared_ptr<ui::Label> namelabel_;
    std::shared_ptr<ui::Label> timeLabel_;
    std::shared_ptr<ui::ImageView> listenView_;
};

class MWStreamingColumnView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    using Columns = std::vector<std::shared_ptr<MWColumnInfo>>;

    static constexpr double kRowHeight = 40;
    static constexpr double kTransitionDuration = 0.25;
    // The tag the table carries once shown with rows: its vertical indicator stays visible.
    static constexpr int kIndicatorTag = 836913;

    // A picker over the main screen showing a copy of the schedule's columns.
    static std::shared_ptr<MWStreamingColumnView> initWithClumns();
    // The same over a given list (the schedule's, or a test's).
    static std::shared_ptr<MWStreamingColumnView> initWithColumns(Columns columns);
    // Sets the live radio's column picker opener: the picker replaces any earlier one, opens on the
    // column on air and reports to the radio.
    static void registerPicker();

    MWStreamingColumnView();

    // Marks the column `columnID` (the first with that id; the first row when none has it), opens with
    // the transitions and puts the picker on the key window.
    void showColumnView(int32_t columnID);
    // Starts the closing transitions (the close button's and the mask's action). A second call while
    // closing does nothing.
    void removeView();
    // End of the closing transition: tells the delegate, leaves the window.
    void animationDidStop(bool finished);

    const Columns& items() const { return items_; }
    int32_t radioID() const { return radioID_; }
    bool isClosing() const { return closing_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::View>& blackMaskView() const { return blackMaskView_; }
    const std::shared_ptr<ui::ImageView>& animationView() const { return animationView_; }
    const std::shared_ptr<ui::Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<ui::Label>& error2Label() const { return error2Label_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
    std::shared_ptr<MWStreamColumnDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWStreamColumnDelegate> d) { delegate_ = std::move(d); }

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&,
                                                             const ui::IndexPath& ip) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }

private:
    void buildViews();

    Columns items_;
    int32_t radioID_ = 0;
    bool closing_ = false;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> blackMaskView_;
    std::shared_ptr<ui::ImageView> animationView_;
    std::shared_ptr<ui::Label> errorLabel_;
    std::shared_ptr<ui::Label> error2Label_;
    std::shared_ptr<ui::Button> closeButton_;
    std::weak_ptr<MWStreamColumnDelegate> delegate_;
};
