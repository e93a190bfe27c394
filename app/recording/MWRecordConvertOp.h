#pragma once
// MWRecordConvertOp: one preview mix on a thread of its own. It hands the mix to its listener (the story
// loader that plays it) through the manager's single listener slot, and clears that slot when it goes.
//
//     auto op = MWRecordConvertOp::create(listener);
//     op->beganWithLocal(stamp, backgroundPcmPath, stamp);   // mixes recorders/<stamp> into <stamp>bg
//     ...  the listener hears the header, the blocks, then recordFinishConvert (main thread)
//     op->cancel();                                          // the listener is done with it
//
// Thread contract: create, beganWithLocal, cancel and destruction on the main thread; the mix runs on the
// operation's thread, which the destructor joins. A cancelled mix still completes its file (saving reads
// it) but tells nobody.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/recording/MWRecordBgMusicManager.h"

class MWRecordConvertOp : public std::enable_shared_from_this<MWRecordConvertOp> {
public:
    static std::shared_ptr<MWRecordConvertOp> create(std::weak_ptr<MWRecordConvertDelegate> delegate);
    ~MWRecordConvertOp();
    MWRecordConvertOp(const MWRecordConvertOp&) = delete;
    MWRecordConvertOp& operator=(const MWRecordConvertOp&) = delete;

    // Copies the names and starts the mix (once).
    void beganWithLocal(const std::string& localMusic, const std::string& bgMusic,
                        const std::string& musicSaveName);
    void cancel();
    // Joins the operation's thread (bounded by the mix's end); tests and the destructor.
    void waitUntilFinished();

    const std::string& localMusic() const { return localMusic_; }
    const std::string& bgMusic() const { return bgMusic_; }
    const std::string& musicSaveName() const { return musicSaveName_; }
    // The mix's status once it ended.
    long status() const { return status_.load(); }
    bool isFinished() const { return finished_.load(); }

private:
    explicit MWRecordConvertOp(std::weak_ptr<MWRecordConvertDelegate> delegate)
        : delegate_(std::move(delegate)) {}

    std::weak_ptr<MWRecordConvertDelegate> delegate_;
    std::string localMusic_;
    std::string bgMusic_;
    std::string musicSaveName_;
    std::thread thread_;
    std::atomic<long> status_{0};
    std::atomic<bool> finished_{false};
};
