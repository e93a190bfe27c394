#pragma once
// MWAppWiring: the one place that connects the app's screens across subsystems. Every screen a feature
// hands over to without naming it (makers, hooks, the router's screen names, the share-count sender) is
// set here, to its real class, once at launch. Tests that need the real connections call installAll()
// once; tests that stand in for a connection set that one hook after it.
//
//   MWAppWiring::installAll();   // the start-up engine, first thing at launch
//
// Thread contract: main thread.
namespace MWAppWiring {

// Sets every hand-off of the app. Calling it again sets the same connections again.
void installAll();

} // namespace MWAppWiring
