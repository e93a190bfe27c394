#pragma once
// MWAlarmButton: a choice button of an older sleep-timer list, with a text label coloured by its mode. The
// buttons of one list act as a group through kMWAlarmButtonDidClickedNotification: whoever posts it names
// the clicked button (MWAlarmButtonClickInfo), which becomes selected unless it already was; every other
// button deselects. Nothing in the app creates these buttons today.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// The user information key of the clicked button.
inline constexpr const char* kMWAlarmKeyButtonClicked = "alarm.key.button_clicked";

class MWAlarmButton;

// The user object of kMWAlarmButtonDidClickedNotification.
struct MWAlarmButtonClickInfo {
    std::shared_ptr<MWAlarmButton> button; // under kMWAlarmKeyButtonClicked
};

class MWAlarmButton : public ui::Button {
public:
    // A clear, deselected button with its label, observing the click notification while it lives.
    static std::shared_ptr<MWAlarmButton> initWithFrame(const ui::Rect& frame);

    explicit MWAlarmButton(const ui::Rect& frame);

    int32_t mode() const { return mode_; }
    // Stores the mode and recolours the label: 0 brown, 1 dark text, other modes leave the colour.
    void setMode(int32_t mode);
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }

    // Same mode and index.
    bool isEqualToAlarmButton(const MWAlarmButton& other) const;

private:
    void onButtonClicked(const core::Notification& notification);

    int32_t mode_ = 0;
    int32_t index_ = 0;
    std::shared_ptr<ui::Label> textLabel_;
    core::ObserverToken observer_;
};
