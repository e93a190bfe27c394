/*
 * Turns one entry of a comment list reply into a record and measures the text a row shows for it.
 * Measuring goes through message(), so a reply's prefix takes part in the line count and in the
 * height kept.
 */
#include "app/community/messages/MWCommentData.h"

#include <algorithm>

#include "app/community/messages/MWTypedReads.h"
#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/Numbers.h"
#include "platform/ui/Font.h"

namespace {
using D = MWDictionaryActionData;
} // namespace

std::optional<std::string> MWCommentData::message() const {
    // Name "Ann" with text "hi" gives "回复Ann:hi"; a reply without text still gives "回复Ann:", while
    // an absent or empty name returns the stored text as it is, which may be none.
    if (reply_userName && !reply_userName->empty()) {
        return "回复" + *reply_userName + ":" + message_.value_or("");
    }
    return message_;
}

int MWCommentData::numLineOfText() {
    auto text = message();
    if (!text || text->empty()) return 0;
    const ui::Font font = ui::Font::system(14);
    textRect_ = font.sizeOfText(*text, 240, 0);
    // Capped before the division, so the count covers only the lines within 480 points.
    textRect_.height = std::min(textRect_.height, 480.0);
    const double line = font.lineHeight();
    if (line <= 0) return 0;
    return core::Numbers::clampFromDouble<int>(textRect_.height / line);
}

std::shared_ptr<MWCommentData> MWCommentData::fromDictionary(const core::Json& entry) {
    auto c = std::make_shared<MWCommentData>();
    c->commentID = mw_messages::numberForKey<int32_t>(entry, "id");
    c->userID = mw_messages::numberForKey<int32_t>(entry, "user");
    c->userName = D::stringForKey(entry, "name");
    c->message_ = D::stringForKey(entry, "msg");
    c->userIcon = D::stringForKey(entry, "icon");
    c->reply_commentID = mw_messages::numberForKey<int32_t>(entry, "reply_id");
    c->reply_userID = mw_messages::numberForKey<int32_t>(entry, "reply_user");
    c->reply_userName = D::stringForKey(entry, "reply_name");
    c->delReason = mw_messages::numberForKey<int32_t>(entry, "del");
    c->createTime = mw_messages::numberForKey<uint32_t>(entry, "ctime");
    return c;
}
