#pragma once
// Start-up wiring of the contest pages: the contest list's detail and contest pages, the deep-link
// router's contest and activity-detail screens, and the activity zone's detail page. Main thread, once.
namespace MWContestPageHandOffs {
void registerHandOffs();
}
