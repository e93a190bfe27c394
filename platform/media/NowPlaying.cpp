/*
 * Keeps the latest now-playing information with a short history of it, and passes injected
 * remote-control events to the app's handler on the main run loop. Each centre is one shared
 * object reached through a process-wide slot. Each guards its state with its own mutex, so calls
 * may come from different threads. Events get through only after a handler is set and receiving
 * has begun.
 */
#include "platform/media/NowPlaying.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SharedSlot.h"
#include "platform/core/Thread.h"

namespace media {

namespace {

// Never destroyed: players' threads may still reach the shared objects while the process exits.
core::SharedSlot<NowPlayingInfoCenter>& nowPlayingCenterSlot() {
    static auto* slot = new core::SharedSlot<NowPlayingInfoCenter>();
    return *slot;
}
core::SharedSlot<RemoteControlCenter>& remoteControlCenterSlot() {
    static auto* slot = new core::SharedSlot<RemoteControlCenter>();
    return *slot;
}

} // namespace

std::shared_ptr<NowPlayingInfoCenter> NowPlayingInfoCenter::defaultCenter() {
    return nowPlayingCenterSlot().get();
}

void NowPlayingInfoCenter::destroyInstance() {
    nowPlayingCenterSlot().reset();
}

void NowPlayingInfoCenter::setNowPlayingInfo(std::optional<NowPlayingInfo> info) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy goes to info_ first, because the value itself is moved into the history below.
    // Replacing info_ and clearing the artwork of the previous history entry drops both references
    // held here to the old picture.
    info_ = info;
    if (!history_.empty() && history_.back()) history_.back()->artwork.reset();
    // Makes room before the push: with 16 entries, 16 - 16 + 1 = 1 is erased, and the push brings
    // the count back to 16.
    if (history_.size() >= kHistoryLimit)
        history_.erase(history_.begin(),
                       history_.begin() + static_cast<std::ptrdiff_t>(history_.size() - kHistoryLimit + 1));
    history_.push_back(std::move(info));
}

std::optional<NowPlayingInfo> NowPlayingInfoCenter::nowPlayingInfo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return info_;
}

std::vector<std::optional<NowPlayingInfo>> NowPlayingInfoCenter::history() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

std::shared_ptr<RemoteControlCenter> RemoteControlCenter::shared() {
    return remoteControlCenterSlot().get();
}

void RemoteControlCenter::destroyInstance() {
    remoteControlCenterSlot().reset();
}

void RemoteControlCenter::beginReceivingRemoteControlEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = true;
}

void RemoteControlCenter::endReceivingRemoteControlEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    receiving_ = false;
}

bool RemoteControlCenter::isReceiving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return receiving_;
}

void RemoteControlCenter::setHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

bool RemoteControlCenter::send(RemoteControlSubtype subtype) {
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!receiving_ || !handler_) return false;
        // Copied so that it runs without the lock: a handler that calls back into this centre
        // would otherwise deadlock on mutex_.
        handler = handler_;
    }
    RemoteControlEvent event;
    event.subtype = subtype;
    event.timestamp = core::Clock::current();
    if (core::isMainThread()) {
        handler(event);
    } else {
        core::RunLoop::main()->post([handler, event] { handler(event); });
    }
    return true;
}

} // namespace media
