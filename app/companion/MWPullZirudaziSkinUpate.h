#pragma once
// MWPullZirudaziSkinUpate: the companion catalogue's background pull, asked on every activation. A pull
// is due when "next_change_res" seconds have passed since the last successful one, or the clock went back
// by more than that (unsigned 32-bit arithmetic, as the stamps are kept). It then asks for animations and
// then backgrounds; each kind has at most one request in flight. It also turns "ZirudaziSkinUpdate" into
// the playing screen's update mark ("showZirudaziSkinUpdate").
//
// Thread contract: main thread. Create with create(); the start-up engine keeps one for the run.
#include <cstdint>
#include <memory>

#include "app/companion/MWSceneUpdateAction.h"
#include "platform/core/NotificationCenter.h"

class MWPullZirudaziSkinUpate : public std::enable_shared_from_this<MWPullZirudaziSkinUpate> {
public:
    static std::shared_ptr<MWPullZirudaziSkinUpate> create();
    ~MWPullZirudaziSkinUpate();

    void pullUpdateRequest();
    // Kind 1 (backgrounds) or 2 (animations); anything else is ignored.
    void sendUpdateRequest(uint32_t kind);
    static bool checkIfNeedToRefreshForZirudaziSkin();
    void updateFlagModify(const core::Notification& notification);
    void cancelAndClearDelegate();

    const std::shared_ptr<MWSceneUpdateAction>& bgAction() const { return bgAction_; }
    const std::shared_ptr<MWSceneUpdateAction>& animationAction() const { return animationAction_; }

private:
    MWPullZirudaziSkinUpate() = default;

    std::shared_ptr<MWSceneUpdateAction> bgAction_;
    std::shared_ptr<MWSceneUpdateAction> animationAction_;
    core::ObserverToken observer_;
};
