#pragma once
// MWEyeCareCell: one row of the eye-care screen. A preset row (type 0) carries a 20 x 20 selection button
// that reports its preset value (cellNum: -1, 3, 5 or 10); the custom row (type 1) carries a number field
// that reports its text when the user presses Return. Only digits can be typed or pasted into the field;
// the range check (1 to 99) is the delegate's.
//
//   auto cell = MWEyeCareCell::create(ui::TableViewCellStyle::Default, "CellToButton", 0);
//   cell->setCellDelegate(screen);   // not retained
//   cell->setCellNum(5);
//   cell->updateCellByNum(storedLimit);
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

class MWEyeCareDelegate {
public:
    virtual ~MWEyeCareDelegate() = default;
    // A preset row's selection button was pressed; `value` is the row's preset (-1 = unlimited).
    virtual void buttonSelectDelegate(int value) { (void)value; }
    // Return was pressed in the custom row's field; `text` is the field's text (digits only, maybe empty).
    virtual void textFieldClickedDelegate(const std::string& text) { (void)text; }
};

class MWEyeCareCell : public ui::TableViewCell, public ui::TextFieldDelegate {
public:
    enum CellType : int { CellTypeButton = 0, CellTypeTextField = 1 };

    static constexpr const char* kUnselectedImage = "eyeCare_unSelect@2x.png";
    static constexpr const char* kSelectedImage = "eyeCare_selected@2x.png";
    static constexpr const char* kCountBackgroundImage = "eyeCare_count_bg@2x.png";

    // Builds the row for `type` (CellTypeButton or CellTypeTextField).
    static std::shared_ptr<MWEyeCareCell> create(ui::TableViewCellStyle style,
                                                 const std::string& reuseIdentifier, int type);
    MWEyeCareCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier, int type);
    ~MWEyeCareCell() override;

    void setSelected(bool selected, bool animated) override;

    // The selection button's touch-up-inside action: sends buttonSelectDelegate with cellNum.
    void setNumberClicked(ui::Button& sender);
    // Shows the stored limit `num`: a preset lights its own row's button and clears the field; any other
    // number is written into the field and leaves every button unselected.
    void updateCellByNum(int num);

    // ui::TextFieldDelegate
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                         const std::string& replacement) override;

    const std::shared_ptr<ui::TextField>& cellTextField() const { return cellTextField_; }
    void setCellTextField(const std::shared_ptr<ui::TextField>& f) { cellTextField_ = f; }
    const std::shared_ptr<ui::Button>& cellBtn() const { return cellBtn_; }
    std::shared_ptr<MWEyeCareDelegate> cellDelegate() const { return cellDelegate_.lock(); }
    void setCellDelegate(const std::shared_ptr<MWEyeCareDelegate>& d) { cellDelegate_ = d; }
    int cellType() const { return cellType_; }
    void setCellType(int t) { cellType_ = t; }
    int cellNum() const { return cellNum_; }
    void setCellNum(int n) { cellNum_ = n; }

    // True for the stored values that a preset row stands for.
    static bool isPresetNum(int num);

private:
    void initUI();

    std::shared_ptr<ui::TextField> cellTextField_;
    std::shared_ptr<ui::Button> cellBtn_;
    std::weak_ptr<MWEyeCareDelegate> cellDelegate_;
    int cellType_ = CellTypeButton;
    int cellNum_ = 0;
};
