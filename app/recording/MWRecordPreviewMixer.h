#pragma once
// MWRecordPreviewMixer: the recording mixer as the stream player takes it (AudioModel::RecordMixer): each
// call starts one MWRecordConvertOp whose listener forwards the mix to the player, and answers the running
// mix, which cancels the operation and joins its thread when the player drops it.
//
//     audioModel->playLocal(stamp, backgroundPcmPath, stamp, MWRecordPreviewMixer::mixer());
//
// Thread contract: the mixer is called, and its answer dropped, on the main thread (MWRecordConvertOp's).
#include "app/player/stream/AudioModel.h"

class MWRecordPreviewMixer {
public:
    MWRecordPreviewMixer() = delete;

    static AudioModel::RecordMixer mixer();
};
