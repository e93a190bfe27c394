#include "app/account/GWSIgnUpItem.h"

#include "platform/core/Config.h"

void GWSIgnUpItem::setPlatform(int p) {
    platform = p;
    if (p != 1) return;
    appID = core::Config::shared().string("sdk.qq.app_id");
    callBackURL = core::Config::shared().string("sdk.qq.callback_url", kDefaultCallbackURL);
}
