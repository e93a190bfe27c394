#pragma once
// The outside addresses and keys of the settings area, from the bundle's configuration file (keys below),
// with the product's own values when the file leaves them out. Any thread.
#include <string>

namespace MWSettingAddresses {

std::string appStorePage();     // "url.app_store": the application's product page
std::string officialWebsite();  // "url.website"
std::string tencentWeiboPage(); // "url.weibo.tencent"
std::string sinaWeiboPage();    // "url.weibo.sina"
std::string supportMail();      // "url.support_mail": a mailto address
std::string feedbackFaqPage();  // "url.feedback_faq"
std::string downloadPage();     // "url.download_page": the page the Qzone share links to
std::string feedbackKey();      // "sdk.analytics.app_key": the feedback SDK shares the analytics key
std::string qqAppId();          // "sdk.qq.app_id"

} // namespace MWSettingAddresses
