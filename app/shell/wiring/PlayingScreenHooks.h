#pragma once
// The normal playing screen's story library (MWNormalPlayingViewController::storyLibrary): its favourite
// and download buttons reach the library floor's managers through these slots.
//
//   installPlayingScreenHooks();   // MWAppWiring::installAll(), once at launch
//
// Calling it again sets the same slots again. Thread contract: main thread.
void installPlayingScreenHooks();
