#pragma once
// The entry page's hand-offs to other subsystems' screens, set once at start-up: a tap on the author's
// picture, or on a commenter's, opens that user's page.
//
// Thread contract: main thread.
namespace MWEntryPageHandOffs {

void registerHandOffs();

} // namespace MWEntryPageHandOffs
