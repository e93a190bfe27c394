#include "app/community/MWMessageCenterManage.h"

#include "app/account/MWAccountCommonMethod.h"
#include "app/foundation/MWUserDefaults.h"

namespace {
std::shared_ptr<MWMessageCenterManage>& instance() {
    static std::shared_ptr<MWMessageCenterManage> p;
    return p;
}
} // namespace

std::shared_ptr<MWMessageCenterManage> MWMessageCenterManage::initMessageManage() {
    if (!instance()) {
        instance() = std::make_shared<MWMessageCenterManage>();
    }
    return instance();
}

void MWMessageCenterManage::destroyInstance() {
    instance().reset();
}

void MWMessageCenterManage::start() {
    if (running_ || !MWAccountCommonMethod::isLogin()) {
        return;
    }
    running_ = true;
    std::weak_ptr<MWMessageCenterManage> weak = instance();
    timer_.start(static_cast<double>(MWUserDefaults::messageCenterInterval()), true, [weak] {
        if (auto self = weak.lock()) {
            self->poll();
        }
    });
}

void MWMessageCenterManage::stop() {
    timer_.invalidate();
    running_ = false;
}
