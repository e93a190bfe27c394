#include "app/companion/MWPullZirudaziSkinUpate.h"

#include "app/foundation/MWUserDefaults.h"
#include "platform/core/Clock.h"

std::shared_ptr<MWPullZirudaziSkinUpate> MWPullZirudaziSkinUpate::create() {
    auto puller = std::shared_ptr<MWPullZirudaziSkinUpate>(new MWPullZirudaziSkinUpate());
    std::weak_ptr<MWPullZirudaziSkinUpate> weak = puller;
    puller->observer_ = core::NotificationCenter::defaultCenter().addObserver(
        "ZirudaziSkinUpdate", [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->updateFlagModify(n);
        });
    return puller;
}

MWPullZirudaziSkinUpate::~MWPullZirudaziSkinUpate() {
    cancelAndClearDelegate();
}

bool MWPullZirudaziSkinUpate::checkIfNeedToRefreshForZirudaziSkin() {
    const auto last =
        static_cast<uint32_t>(static_cast<uint64_t>(MWUserDefaults::ziruDaziSkinLastUpdateStamp()));
    if (last == 0) return true;
    const auto interval =
        static_cast<uint32_t>(static_cast<uint64_t>(MWUserDefaults::integerForKey("next_change_res")));
    const double clock = core::Clock::current();
    const uint32_t now = clock <= 0 ? 0u : static_cast<uint32_t>(static_cast<uint64_t>(clock));
    // Both sums wrap at 2^32, as the stamps are 32-bit.
    return now > static_cast<uint32_t>(last + interval) || last > static_cast<uint32_t>(now + interval);
}

void MWPullZirudaziSkinUpate::pullUpdateRequest() {
    if (!checkIfNeedToRefreshForZirudaziSkin()) return;
    sendUpdateRequest(2);
    sendUpdateRequest(1);
}

void MWPullZirudaziSkinUpate::sendUpdateRequest(uint32_t kind) {
    if (kind != 1 && kind != 2) return;
    const core::Json info = MWUserDefaults::ziruDaziSkinInfo();
    uint32_t stamp = 0;
    if (info.is_object()) {
        auto it = info.find(MWSceneUpdateAction::stampKey(kind));
        if (it != info.end() && it->is_number_integer())
            stamp = static_cast<uint32_t>(static_cast<uint64_t>(it->get<int64_t>()));
    }
    auto& slot = kind == 1 ? bgAction_ : animationAction_;
    if (slot) slot->cancelAndClearDelegate();
    slot = std::make_shared<MWSceneUpdateAction>(0, static_cast<int32_t>(kind), stamp);
    slot->setType(1);
    slot->start();
}

void MWPullZirudaziSkinUpate::updateFlagModify(const core::Notification&) {
    MWUserDefaults::setZirudaziSkinUpdateShow(true);
}

void MWPullZirudaziSkinUpate::cancelAndClearDelegate() {
    for (auto* slot : {&bgAction_, &animationAction_}) {
        if (*slot) (*slot)->cancelAndClearDelegate();
        slot->reset();
    }
}
