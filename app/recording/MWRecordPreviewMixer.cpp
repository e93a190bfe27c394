#include "app/recording/MWRecordPreviewMixer.h"

#include "app/recording/MWRecordConvertOp.h"

namespace {

// The player's ear on a running mix: forwards the mixer's messages (the mixer's thread).
struct PlayerListener : MWRecordConvertDelegate {
    AudioModel::MixListener listener;
    void recordDidConvertData(std::string_view data) override {
        if (listener.didConvertData) listener.didConvertData(data);
    }
    void recordFinishConvert() override {
        if (listener.finishConvert) listener.finishConvert();
    }
};

// The mix the player plays: its listener and its operation, cancelled and joined when dropped.
struct RunningMix {
    std::shared_ptr<PlayerListener> listener;
    std::shared_ptr<MWRecordConvertOp> op;
    ~RunningMix() {
        if (op) op->cancel();
    }
};

} // namespace

AudioModel::RecordMixer MWRecordPreviewMixer::mixer() {
    return [](const std::string& recordName, const std::string& bgPath, const std::string& saveName,
              AudioModel::MixListener listener) -> std::shared_ptr<void> {
        auto mix = std::make_shared<RunningMix>();
        mix->listener = std::make_shared<PlayerListener>();
        mix->listener->listener = std::move(listener);
        mix->op = MWRecordConvertOp::create(mix->listener);
        mix->op->beganWithLocal(recordName, bgPath, saveName);
        return mix;
    };
}
