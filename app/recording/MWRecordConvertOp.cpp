/*
 * Runs one mix on a std::thread that reports back through two atomics, while the manager's single
 * listener slot, filled before the thread starts, decides who hears the pieces.
 */
#include "app/recording/MWRecordConvertOp.h"

#include "platform/core/ThreadChecker.h"

std::shared_ptr<MWRecordConvertOp>
MWRecordConvertOp::create(std::weak_ptr<MWRecordConvertDelegate> delegate) {
    return std::shared_ptr<MWRecordConvertOp>(new MWRecordConvertOp(std::move(delegate)));
}

MWRecordConvertOp::~MWRecordConvertOp() {
    // Before the join, because cancel clears the manager's slot only while the thread is still
    // joinable.
    cancel();
    waitUntilFinished();
}

void MWRecordConvertOp::beganWithLocal(const std::string& localMusic, const std::string& bgMusic,
                                       const std::string& musicSaveName) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (thread_.joinable()) return;
    localMusic_ = localMusic;
    bgMusic_ = bgMusic;
    musicSaveName_ = musicSaveName;
    auto manager = MWRecordBgMusicManager::shareInstance();
    manager->setConvertAndPlayDelegate(delegate_);
    // The thread holds the manager, not the operation: the operation's owner may drop it at any time.
    thread_ = std::thread([this, manager, local = localMusic_, bg = bgMusic_, save = musicSaveName_] {
        // The raw this stays valid, as the destructor joins first. The status is stored before
        // finished_, so whoever sees true reads the final status.
        status_ = manager->StartmixAudio(0, local, bg, save);
        finished_ = true;
    });
}

void MWRecordConvertOp::cancel() {
    delegate_.reset();
    auto manager = MWRecordBgMusicManager::instanceIfExists();
    if (manager && thread_.joinable()) manager->setConvertAndPlayDelegate({});
}

void MWRecordConvertOp::waitUntilFinished() {
    if (thread_.joinable()) thread_.join();
}
