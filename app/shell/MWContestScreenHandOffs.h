#pragma once
// Start-up wiring between the contest screens and the screens of other subsystems: the online entry page
// opened from the rank lists, the contest page and the own baby-show page; the recording screen from a
// contest's join button and the baby-show tab; the users' baby-show pages; the contest detail page from the
// contest chooser; the scene update screen from the companion's playing screen. Main thread, once.
namespace MWContestScreenHandOffs {
void registerHandOffs();
}
