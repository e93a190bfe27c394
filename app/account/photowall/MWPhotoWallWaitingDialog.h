#pragma once
// The photo wall's waiting dialog: "操作中" with a grey spinner centred under the title and one button
// "取消". The caller sets its click handler and shows it. Main thread only.
#include <memory>

#include "platform/ui/Alert.h"
#include "platform/ui/SimpleControls.h"

inline std::shared_ptr<ui::AlertView> makePhotoWallWaitingDialog() {
    auto dialog =
        std::make_shared<ui::AlertView>("操作中", "", std::weak_ptr<ui::AlertViewDelegate>{}, "取消");
    // Grey on the light dialog, as its content view (under the texts, above the button): a white spinner
    // left at the dialog's corner could not be seen.
    auto spinner = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::Gray);
    const ui::Rect spin = spinner->frame();
    spinner->setFrame(
        ui::Rect((dialog->frame().size.width - spin.size.width) / 2, 0, spin.size.width, spin.size.height));
    spinner->startAnimating();
    dialog->setContentView(spinner);
    return dialog;
}
