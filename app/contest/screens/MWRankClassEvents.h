#pragma once
// The statistics events of the baby-show rank classes, chosen by the class's "type": 3 recommended,
// 2 hottest, 1 newest. Any other type has no event and reports nothing.
//
// Main thread (where the screens call them); reporting returns at once (MWStatHelper).
#include <cstdint>

// An entry of the class was played, from the class's row on the baby-show page or from its rank list.
void reportRankClassPlayEvent(int32_t type);
// The class's "more" was tapped on the baby-show page.
void reportRankClassMoreEvent(int32_t type);
