/*
 * Tracks availability and the composer on screen in state shared by the process, and takes each
 * composer one way, from present to finish. present stores a strong reference, so the composer
 * outlives its caller's pointer; finish drops it, hides the composer and then tells the delegate.
 */
#include "platform/sdk/MessageComposer.h"

namespace sdk {

namespace {

struct State {
    bool available = true;
    bool canSend = true;
    std::shared_ptr<MessageComposer> onScreen;
};

State& state() {
    static State s;
    return s;
}

} // namespace

MessageComposer::Screen& MessageComposer::screen() {
    static auto* s = new Screen();
    return *s;
}

bool MessageComposer::isAvailable() {
    return state().available;
}

bool MessageComposer::canSendText() {
    if (!state().available || !state().canSend) return false;
    const auto& canShow = screen().canShow;
    return !canShow || canShow();
}

std::shared_ptr<MessageComposer> MessageComposer::create() {
    if (!isAvailable()) {
        return nullptr;
    }
    return std::shared_ptr<MessageComposer>(new MessageComposer());
}

void MessageComposer::present() {
    if (presented_ || finished_) return;
    presented_ = true;
    auto self = shared_from_this();
    state().onScreen = self;
    if (const auto& show = screen().show) {
        shown_ = true;
        show(self);
    }
}

std::shared_ptr<MessageComposer> MessageComposer::presentedComposer() {
    return state().onScreen;
}

void MessageComposer::finish(MessageComposeResult result) {
    if (finished_) return;
    // Set before any callback, so a finish called again from hide or the delegate returns at once.
    finished_ = true;
    // Dropping the on-screen reference, or hide, may release the last other owner while members
    // are still needed below.
    auto keep = shared_from_this();
    presented_ = false;
    if (state().onScreen == keep) {
        state().onScreen.reset();
    }
    if (shown_) {
        shown_ = false;
        if (const auto& hide = screen().hide) hide(keep);
    }
    if (auto d = delegate_.lock()) {
        d->messageComposeDidFinish(*this, result);
    }
}

void MessageComposer::setAvailable(bool available, bool canSendText) {
    state().available = available;
    state().canSend = canSendText;
}

void MessageComposer::reset() {
    state() = State{};
    screen() = Screen{};
}

} // namespace sdk
