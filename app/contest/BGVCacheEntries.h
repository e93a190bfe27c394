#pragma once
// The entries of one page or rank class of the contest cache as one stored value: the cached fields of
// each MWGVMetaData, in list order, in a small binary form (a version byte, the count, then each entry's
// fields in a fixed order; integers little-endian, texts with a presence byte and a length). Fields the
// cache does not keep (waterMarkPicUrl, gameID, audioCommentCount, isActivity) are not written and read
// back as a new entry has them.
//
// Decoding checks every length against what is left and answers nothing for a value that is empty, of
// another version, cut short or followed by stray bytes: the caller then reads the linked entries instead.
//
// Thread contract: pure functions, any thread.
#include <memory>
#include <optional>
#include <vector>

#include "app/protocol/transport/MWGVData.h"
#include "platform/store/Value.h"

store::Bytes encodeCacheEntries(const std::vector<const MWGVMetaData*>& entries);
std::optional<std::vector<std::shared_ptr<MWGVMetaData>>> decodeCacheEntries(const store::Bytes& bytes);
