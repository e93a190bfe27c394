#pragma once
// The tour's steps while stories stream and download (TourScenesStreaming.cpp): an album plays on while a
// category, another album and a search are opened; a recording is made while stories download. Main thread
// only.
#include "app/driver/TourSteps.h"

namespace tour {

Reached reachStreamingStarted(TourState& state);
Reached reachStreamingCategory(TourState& state);
Reached reachStreamingAlbum(TourState& state);
Reached reachStreamingSearch(TourState& state);
void leaveStreamingSearch(TourState& state);
Reached reachRecordingWhileDownloading(TourState& state);
Reached reachRecordedAndDownloaded(TourState& state);
void leaveRecordedAndDownloaded(TourState& state);

} // namespace tour
