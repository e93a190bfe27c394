#pragma once
// The tour's steps on the normal playing screen of a story started from a category (TourScenesPlaying.cpp):
// the first recommended story of the category tab's first category plays, and the playing screen shows its
// three pages in turn (the story's picture, its lyrics when it has any, the playlist). Main thread only.
#include "app/driver/TourSteps.h"

namespace tour {

Reached reachCategoryStoryPicture(TourState& state);
Reached reachCategoryStoryLyrics(TourState& state);
Reached reachCategoryStoryPlaylist(TourState& state);
// The lyrics page is shown when the story has lyrics (the spoken sample data; the tone data has none).
bool categoryStoryLyricsApplies(TourState& state);
void leaveCategoryStoryPlaylist(TourState& state);

} // namespace tour
