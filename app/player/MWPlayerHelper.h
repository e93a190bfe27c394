#pragma once
// MWPlayerHelper: the playback facade. isCurrentPlaying answers whether any player plays now (so far the
// shared story player; the contest, course and radio players join it with their subsystems).
// Thread contract: main thread.
class MWPlayerHelper {
public:
    MWPlayerHelper() = delete;
    static bool isCurrentPlaying();
};
