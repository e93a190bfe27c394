/*
 * Checks a typed name, cuts it to length and turns the results into the dialog's title and Done
 * state. The functions keep no state: the caller passes the duplicate and forbidden results to
 * both saveBtnState and alertTitle, so the two agree.
 */
#include "app/recording/screens/MWRecordNameRules.h"

#include "platform/core/Text.h"

namespace MWRecordNameRules {

namespace {

// The forbidden characters, as UTF-16 units.
constexpr char16_t kSpecial[] =
    u"~￥#&*<>《》()[]{}【】^@/￡¤￥|§¨、「」『』￠￢￣~@#￥&*（）——+|《》$_€•：；（）¥＂、？。，！-";

} // namespace

bool isIncludeSpecialCharact(const std::string& text) {
    if (text.find("ue") != std::string::npos) return true;
    // Comparing whole UTF-16 units keeps a full-width character from matching on single UTF-8
    // bytes that it shares with others.
    const std::u16string units = core::toUtf16(text);
    const std::u16string_view special(kSpecial);
    for (char16_t c : units) {
        if (c < 0x20 || c == 0x7F) return true;
        if (special.find(c) != std::u16string_view::npos) return true;
    }
    return false;
}

std::string limitLength(const std::string& text) {
    return core::utf16Length(text) > kMaxLength ? core::utf16Prefix(text, kMaxLength) : text;
}

bool saveBtnState(const std::string& text, bool hasRepeat, bool includeSpecial) {
    const auto first = text.find_first_not_of(" \t");
    return first != std::string::npos && !hasRepeat && !includeSpecial;
}

std::string alertTitle(bool hasRepeat, bool includeSpecial) {
    if (hasRepeat) return kDuplicateTitle;
    if (includeSpecial) return kForbiddenTitle;
    return kNormalTitle;
}

} // namespace MWRecordNameRules
