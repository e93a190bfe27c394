#pragma once
// MWMessageCenterManage: the message-centre poller. start() runs a repeating timer of
// "udkey.message_center_interval" seconds (first fire one interval after the start) only while signed in
// and not already running; stop() ends it. The poll request itself comes with the message centre.
//
// Thread contract: main thread.
#include <memory>

#include "platform/core/Timer.h"

class MWMessageCenterManage {
public:
    static std::shared_ptr<MWMessageCenterManage> initMessageManage();
    static void destroyInstance();
    void start();
    void stop();
    bool isRunning() const { return running_; }

private:
    void poll() {}
    core::Timer timer_;
    bool running_ = false;
};
