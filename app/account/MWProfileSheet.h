#pragma once
// MWProfileSheet: a sheet that slides a panel up from the bottom of the application window over a dimmed
// screen, as the profile form's pickers are shown: optionally a 44-point toolbar with "取消" on the left and
// "完成" on the right, and the picker below it.
//
//   auto sheet = MWProfileSheet::create(picker, true);
//   sheet->setOnDone([weak] { ... });
//   sheet->show();        // on the key window
//   sheet->dismiss();     // also when the owner closes
//
// Thread contract: main thread only. The window holds the sheet while shown; the callbacks are the owner's
// (capture it weakly).
#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWProfileSheet : public ui::View {
public:
    static constexpr double kToolbarHeight = 44;

    static std::shared_ptr<MWProfileSheet> create(const std::shared_ptr<ui::View>& content, bool withToolbar);
    explicit MWProfileSheet(ui::Rect frame);

    void setOnDone(std::function<void()> f) { onDone_ = std::move(f); }
    void setOnCancel(std::function<void()> f) { onCancel_ = std::move(f); }
    void show();
    void dismiss();
    bool isShown() const { return superview() != nullptr; }

    const std::shared_ptr<ui::View>& panel() const { return panel_; }
    const std::shared_ptr<ui::View>& content() const { return content_; }
    // Null without a toolbar.
    const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ui::Button>& doneButton() const { return doneButton_; }

private:
    void cancelTapped(ui::Button&);
    void doneTapped(ui::Button&);

    std::shared_ptr<ui::View> panel_;
    std::shared_ptr<ui::View> content_;
    std::shared_ptr<ui::Button> cancelButton_;
    std::shared_ptr<ui::Button> doneButton_;
    std::function<void()> onDone_;
    std::function<void()> onCancel_;
};
