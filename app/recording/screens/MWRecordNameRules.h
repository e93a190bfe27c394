#pragma once
// The naming rules of a new recording's name dialog.
//
// - Length: at most 20 UTF-16 units; a longer text is cut to its first 20 units.
// - Forbidden (isIncludeSpecialCharact): any character of the forbidden set (ASCII ~ # & * < > ( ) [ ] { }
//   ^ @ / | + $ _ - and a list of full-width and CJK punctuation), any control character, or the two
//   lower-case letters "ue" next to each other. Case matters: "BLUE" is fine, "blue" is not.
// - Done enabled (saveBtnState): the text trimmed of spaces and tabs is not empty, not forbidden and not
//   the name of a stored recording.
// - Title (alertTitle): "故事名称已经存在" for a duplicate, else "名称只能设定中文、字母或数字" when
// forbidden,
//   else "故事命名".
#include <cstddef>
#include <string>

namespace MWRecordNameRules {

inline constexpr size_t kMaxLength = 20;
inline constexpr const char* kFirstTitle = "请为录音取个名字";
inline constexpr const char* kDuplicateTitle = "故事名称已经存在";
inline constexpr const char* kForbiddenTitle = "名称只能设定中文、字母或数字";
inline constexpr const char* kNormalTitle = "故事命名";

bool isIncludeSpecialCharact(const std::string& text);
// The text cut to kMaxLength UTF-16 units (whole characters).
std::string limitLength(const std::string& text);
bool saveBtnState(const std::string& text, bool hasRepeat, bool includeSpecial);
std::string alertTitle(bool hasRepeat, bool includeSpecial);

} // namespace MWRecordNameRules
