#pragma once
// The riddle screen's two answer sounds, synthesised: "answerRight" a rising bell arpeggio (C6 E6 G6 C7),
// "answerWrong" two falling, buzzing notes. Both mono 44.1 kHz, under a second, faded in and out so they
// start and end without a click.
#include <string>

#include "platform/core/Error.h"
#include "platform/media/AudioFormat.h"

namespace soundgen {

media::PcmBuffer answerRightPcm();
media::PcmBuffer answerWrongPcm();

// Writes "answerRight.mp3" and "answerWrong.mp3" (LAME, 64 kbit/s constant) into `folder`.
core::Status writeAnswerSounds(const std::string& folder);

} // namespace soundgen
