#pragma once
// The hand-offs between screens of different subsystems that neither side may name itself: the My tab's
// settings and recordings rows, the local record page's upload button and contest test, the after-save
// screen's open contests and sign-in. Registered once at start-up (initData).
//
// Thread contract: main thread.
#include <memory>

namespace ui {
class ViewController;
}

namespace MWScreenHandOffs {

void registerHandOffs();
// Starts the QQ sign-in with `over` as the root of its pages.
void startSignIn(const std::shared_ptr<ui::ViewController>& over);

} // namespace MWScreenHandOffs
