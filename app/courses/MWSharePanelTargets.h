#pragma once
// MWSharePanelTargets: what the share panel's first seven targets do with a payload, for the screens that
// hand their payload over the same way (the course pages and the contest entry page). The screen keeps
// what is its own: the payload, the text-message body, the compose delegate and the statistics event.
//
//     if (const char* label = MWSharePanelTargets::share(tag, data, screen, body, composeDelegate))
//         MWStatHelper::reportEvent(event, label);
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/sdk/MessageComposer.h"

struct MWShareData;

namespace ui {
class ViewController;
} // namespace ui

class MWSharePanelTargets {
public:
    MWSharePanelTargets() = delete;

    // Hands `data` to the target of `tag`: 889 WeChat friend, 890 WeChat moments, 891 QQ (each only when
    // the client allows it; otherwise its own alert and nothing more), 892 Qzone, 893 Sina Weibo and 894
    // Tencent Weibo (presented from `screen`), 895 a text message with `smsBody` (composeTextMessage).
    // Answers the target's statistics label ("WeiChat", "WeiFriend", "QQ", "QQZEONE", "SinaWB",
    // "TencentWB", "SMS") when it went ahead; null for a refused client or any other tag.
    static const char* share(int tag, const MWShareData& data,
                             const std::shared_ptr<ui::ViewController>& screen, const std::string& smsBody,
                             const std::weak_ptr<sdk::MessageComposeDelegate>& composeDelegate);

    // A composer with `body`, told to `composeDelegate`, when the device can send text; otherwise the alert
    // that says why.
    static void composeTextMessage(const std::string& body,
                                   const std::weak_ptr<sdk::MessageComposeDelegate>& composeDelegate);
};
