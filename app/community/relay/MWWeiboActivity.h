#pragma once
// The Weibo share campaign: MWWeiboActivityManager looks up the campaign running now for a Weibo service in
// the story folder's "weiboInfo.plist" (an array of {"type": 22 Sina Weibo / 21 Tencent Weibo,
// "start_time", "end_time" (seconds since 1970, both excluded), "describe_msg", "download_url"}); the first
// running entry wins. MWWeiboActivityAlert is the pop-up: a dimmed sideways card with the message, a close
// button and a go button that opens the campaign's address (http, https and mailto only).
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/core/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class MWWeiboActivityManager {
public:
    // {"message", "download_url"} of the running campaign for the sharer title ("新浪微博" or "腾讯微博"),
    // each key only when the entry has it; an empty object when none runs or the table is missing.
    core::Json weiboActivityInfoWithWeiboType(const std::string& weiboType) const;
};

class MWWeiboActivityAlert : public ui::Button {
public:
    MWWeiboActivityAlert(const std::string& message, const std::string& runurl);
    static std::shared_ptr<MWWeiboActivityAlert> create(const std::string& message,
                                                        const std::string& runurl);
    // The answer to a finished Weibo share of the sharer titled `weiboType`: when a campaign runs for it,
    // the pop-up (six spaces, then the campaign's message) goes on the application window and
    // "weibo_share_alert_success" is posted, so that the sharer shows nothing more for that share. The
    // pop-up shown, or null when no campaign runs.
    static std::shared_ptr<MWWeiboActivityAlert> showForWeiboType(const std::string& weiboType);

    const std::string& activityStr() const { return activityStr_; }
    const std::shared_ptr<ui::Label>& messageLabel() const { return label_; }
    const std::shared_ptr<ui::ScrollView>& messageScroll() const { return scroll_; }

    void alertbackPress();
    // Closes and opens the address when it is http, https or mailto.
    void alertActPress();

private:
    void build(const std::string& message);
    std::string activityStr_;
    std::shared_ptr<ui::ScrollView> scroll_;
    std::shared_ptr<ui::Label> label_;
};
