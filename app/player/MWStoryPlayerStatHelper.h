#pragma once
// MWStoryPlayerStatHelper: counts a story play once the play engine reports that it passed half of the
// story ("MWPlayerOneStoryPlayedProgressOver50PercentNotification", the player instance as the user
// object). What a play counts depends on the player instance's flag:
//
//   1 the shared story player      a played count and a recommendation record of type 8 (MWStatHelper)
//   2 a course page's audio player  a valid parenting play, the review-prompt count, and "listenCourse"
//                                   with the course id (the story id of the course's audio story)
//   3 a course page's story player  a valid parenting play and the review-prompt count
//   4 the old radio player          nothing
//
// Every notification counts: a second one for the same story is a second play. A player without a
// current story, another flag, or another object counts nothing.
//
//     MWStoryPlayerStatHelper::initialize();   // at launch; later calls do nothing
//
// Thread contract: the handlers run on the thread that posts the notification (the play engine posts on
// the main thread); initialize may be called from any thread.
#include <memory>

#include "platform/core/NotificationCenter.h"

class MWStoryPlayerAction;

class MWStoryPlayerStatHelper {
public:
    MWStoryPlayerStatHelper() = delete;

    // Registers the handler for the half-way notification, once per process.
    static void initialize();
    static void onOneStoryPlayedNotification(const core::Notification& notification);

    static void onNormalStoryPlayed(const std::shared_ptr<MWStoryPlayerAction>& player);
    static void onLarkAudioPlayed(const std::shared_ptr<MWStoryPlayerAction>& player);
    static void onLarkRecomStoryPlayed(const std::shared_ptr<MWStoryPlayerAction>& player);
    static void onRadioStoryPlayed(const std::shared_ptr<MWStoryPlayerAction>& player);

    // Tests: removes the registration (the next initialize registers again).
    static void resetForTesting();
};
