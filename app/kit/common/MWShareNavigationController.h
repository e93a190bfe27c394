#pragma once
// MWShareNavigationController: the navigation controller that modal flows (sharing, sign-in, editing)
// are presented in. It allows the portrait orientation only; everything else is the platform's.
// Main thread only.
#include <memory>

#include "platform/ui/NavigationController.h"

class MWShareNavigationController : public ui::NavigationController {
public:
    MWShareNavigationController() = default;
    // A controller with `root` at the bottom of its stack.
    static std::shared_ptr<MWShareNavigationController>
    create(const std::shared_ptr<ui::ViewController>& root);

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;
    unsigned supportedInterfaceOrientations() override;
};
