#pragma once
// The recommended-apps list's source: the business-items request (command 427) of the type the list asks
// for, its items turned into MWSoftWareItem rows in reply order. Installed once at start-up.
//
// Thread contract: main thread only; the answer comes on the main thread.
namespace MWSoftWareListSource {

// Sets MWSotfWareListController's business list source to the business-items request.
void install();

} // namespace MWSoftWareListSource
