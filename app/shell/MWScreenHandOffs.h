#pragma once
// The hand-offs between screens of different subsystems that neither side may name itself: the My tab's
// settings row, the local record page's upload button. Registered once at start-up (initData).
//
// Thread contract: main thread.
namespace MWScreenHandOffs {

void registerHandOffs();

} // namespace MWScreenHandOffs
