/*
 * Looks up each outside address or key of the settings area in the shared configuration by its
 * key, through one helper that pairs the key with a built-in fallback. Nothing is kept here, so
 * each call asks the configuration again.
 */
#include "app/foundation/MWSettingAddresses.h"

#include "platform/core/Config.h"

namespace MWSettingAddresses {

namespace {
// Returns by value: the caller owns its string and may keep it whatever the configuration does
// later.
std::string configured(const char* key, const char* fallback) {
    return core::Config::shared().string(key, fallback);
}
} // namespace

std::string appStorePage() {
    return configured("url.app_store", "https://itunes.apple.com/app/id0");
}
std::string officialWebsite() {
    return configured("url.website", "https://www.landoudou.example/");
}
std::string tencentWeiboPage() {
    return configured("url.weibo.tencent", "https://t.qq.example/landoudou");
}
std::string sinaWeiboPage() {
    return configured("url.weibo.sina", "https://weibo.example/landoudou");
}
std::string supportMail() {
    return configured("url.support_mail", "mailto:support@landoudou.example");
}
std::string feedbackFaqPage() {
    return configured("url.feedback_faq", "https://www.landoudou.example/faq.html");
}
std::string downloadPage() {
    return configured("url.download_page", "https://www.landoudou.example/download");
}
std::string feedbackKey() {
    return configured("sdk.analytics.app_key", "");
}
std::string qqAppId() {
    return configured("sdk.qq.app_id", "");
}

} // namespace MWSettingAddresses
