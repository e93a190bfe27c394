#pragma once
// Typed number reads of the message and comment replies: a missing or wrong-typed value reads as 0, a
// boolean as 0 or 1, and a number beyond the field's width saturates (NaN is 0). Pure; any thread.
#include <string>

#include "app/foundation/MWDictionaryActionData.h"
#include "platform/core/Numbers.h"

namespace mw_messages {

template <typename T> T numberForKey(const core::Json& dict, const std::string& key) {
    const core::Json* v = MWDictionaryActionData::numberForKey(dict, key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    return core::Numbers::clampTo<T>(*v).value_or(0);
}

} // namespace mw_messages
