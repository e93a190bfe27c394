#pragma once
// MWEntryShare: the entry page's shares. convertData() turns an entry into the share payload; share()
// sends it to the target of a share-panel tag (889 WeChat friend, 890 WeChat moments, 891 QQ, 892 Qzone,
// 893 Sina Weibo, 894 Tencent Weibo, 895 text message, 896 QR code) with the statistics event
// "MWStat_4_3_MyBabyShareClicked" and the target's label. A text message that was sent posts
// "shareCountReport", as the other sharers do when their client accepted the share.
//
// Thread contract: main thread only.
#include <memory>
#include <string>

#include "app/community/MWRecordSharer.h"

class MWParticipatedData;

class MWEntryShare {
public:
    static constexpr const char* kShareEvent = "MWStat_4_3_MyBabyShareClicked";

    static MWShareData convertData(const MWParticipatedData& entry);
    // The text-message body for the payload.
    static std::string smsBody(const MWShareData& data);
    // False when the tag is unknown or the target refused (its alert told the user).
    static bool share(int tag, const MWParticipatedData& entry,
                      const std::shared_ptr<ui::ViewController>& screen);
};
