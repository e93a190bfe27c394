// What the players' and recorders' threads reach (the audio session, the recorders' input, the movie
// players' registry) is still there while static objects are destroyed at exit.
#include <gtest/gtest.h>

#include "platform/core/testing/ExitCheckTestSupport.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/MoviePlayer.h"

namespace {

TEST(MediaProcessExitTest, TheSessionTheInputAndThePlayerRegistryOutliveStaticDestruction) {
    core::testing::expectUsableAtExit([](const std::string&) {
        auto session = media::AudioSession::sharedInstance();
        // A stream player stopped while the process exits still sets the category.
        EXPECT_TRUE(session->setCategory(media::kCategoryPlayback));
        EXPECT_FALSE(session->setCategory("no such category"));
        (void)session->setActive(true);
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::SilenceInputSource>());
        (void)media::AudioRecorder::defaultInputSource();
        media::MoviePlayer::setFailureForNewPlayers(
            core::Error{"exit", 1, "a long enough message to be on the heap"});
        (void)media::MoviePlayer::lastCreated();
    });
}

} // namespace
