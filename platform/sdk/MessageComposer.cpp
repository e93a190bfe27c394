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

bool MessageComposer::isAvailable() {
    return state().available;
}

bool MessageComposer::canSendText() {
    return state().available && state().canSend;
}

std::shared_ptr<MessageComposer> MessageComposer::create() {
    if (!isAvailable()) {
        return nullptr;
    }
    return std::shared_ptr<MessageComposer>(new MessageComposer());
}

void MessageComposer::present() {
    presented_ = true;
    state().onScreen = shared_from_this();
}

std::shared_ptr<MessageComposer> MessageComposer::presentedComposer() {
    return state().onScreen;
}

void MessageComposer::finish(MessageComposeResult result) {
    auto keep = shared_from_this();
    presented_ = false;
    if (state().onScreen == keep) {
        state().onScreen.reset();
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
}

} // namespace sdk
