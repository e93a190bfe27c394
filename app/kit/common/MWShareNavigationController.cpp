/*
 * Builds a navigation stack around an optional root and answers both rotation queries, by single
 * orientation and by mask, with portrait, so the two agree.
 */
#include "app/kit/common/MWShareNavigationController.h"

std::shared_ptr<MWShareNavigationController>
MWShareNavigationController::create(const std::shared_ptr<ui::ViewController>& root) {
    auto controller = std::make_shared<MWShareNavigationController>();
    // A null root leaves the stack empty.
    if (root) {
        controller->setViewControllers({root}, false);
    }
    return controller;
}

bool MWShareNavigationController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) {
    return orientation == ui::OrientationPortrait;
}

unsigned MWShareNavigationController::supportedInterfaceOrientations() {
    return ui::OrientationMaskPortrait;
}
