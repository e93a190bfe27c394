/*
 * Packs a list of contest entries into one byte string and unpacks it again, the writer and the
 * reader walking the same fields in the same order. Encoding runs one field walk twice, first to
 * count and then to fill a buffer of exactly that size. Decoding keeps a failure flag in the
 * reader, so the fields are read without a check at each one, and gives back the whole list or
 * nothing.
 */
#include "app/contest/BGVCacheEntries.h"

#include <cstring>

namespace {

// Changing the fields or their order needs a new number here: values already stored then decode to
// nothing instead of being misread.
constexpr uint8_t kEntriesVersion = 1;

// Writes the fields at `out` when given one, else only counts them: one counting pass sizes the value,
// then the writing pass fills it with no growth on the way.
class EntryWriter {
public:
    explicit EntryWriter(uint8_t* out = nullptr) : out_(out) {}
    size_t size() const { return size_; }
    void u8(uint8_t v) {
        // No bounds check: the buffer must have been sized by a counting pass over the same,
        // unchanged entries.
        if (out_) out_[size_] = v;
        ++size_;
    }
    void u32(uint32_t v) {
        if (out_) {
            uint8_t* p = out_ + size_;
            // Low byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02
            // 01.
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            p[3] = static_cast<uint8_t>(v >> 24);
        }
        size_ += 4;
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void text(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        if (out_ && !s.empty()) std::memcpy(out_ + size_, s.data(), s.size());
        size_ += s.size();
    }
    // Keeps an absent text apart from an empty one: absent is the single byte 0, empty is a 1 and
    // four zero length bytes.
    void optText(const std::optional<std::string>& s) {
        u8(s ? 1 : 0);
        if (s) text(*s);
    }

private:
    uint8_t* out_;
    size_t size_ = 0;
};

// Reads what EntryWriter wrote; after the first read past the end every read fails and answers zero.
class EntryReader {
public:
    // Keeps bare pointers into `in`, which must outlive the reader.
    explicit EntryReader(const store::Bytes& in) : p_(in.data()), end_(in.data() + in.size()) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return p_ == end_; }
    uint8_t u8() {
        if (!take(1)) return 0;
        // take() has already moved past the byte, so it lies just behind `p_`.
        return p_[-1];
    }
    uint32_t u32() {
        if (!take(4)) return 0;
        return uint32_t(p_[-4]) | uint32_t(p_[-3]) << 8 | uint32_t(p_[-2]) << 16 | uint32_t(p_[-1]) << 24;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    std::string text() {
        const uint32_t size = u32();
        // If the length itself could not be read, size is 0, yet take(0) still fails because `ok_`
        // is already false.
        if (!take(size)) return {};
        return std::string(reinterpret_cast<const char*>(p_ - size), size);
    }
    std::optional<std::string> optText() {
        const uint8_t present = u8();
        // The writer puts only 0 or 1 here, so another value means the bytes are not in step with
        // the fields.
        if (present > 1) ok_ = false;
        if (present != 1 || !ok_) return std::nullopt;
        return text();
    }

private:
    bool take(size_t n) {
        // Compares with what is left before moving, so a huge length can't carry `p_` beyond
        // `end_`.
        if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
            ok_ = false;
            return false;
        }
        p_ += n;
        return true;
    }
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

} // namespace

namespace {

// The order here must match decodeCacheEntries line for line; the pointers must not be null.
void writeEntries(EntryWriter& w, const std::vector<const MWGVMetaData*>& entries) {
    w.u8(kEntriesVersion);
    w.u32(static_cast<uint32_t>(entries.size()));
    for (const MWGVMetaData* e : entries) {
        w.i32(e->recordID);
        w.optText(e->recordName);
        w.i32(e->duration);
        w.optText(e->audioUrl);
        w.optText(e->picUrl);
        w.optText(e->iconPicUrl);
        w.optText(e->basepicurl);
        w.optText(e->zoompicurl);
        w.optText(e->author);
        w.i32(e->authorID);
        w.optText(e->userName);
        w.optText(e->babyName);
        w.i32(e->babyAge);
        w.i32(e->babyGender);
        w.i32(e->perPraiseCount);
        w.i32(e->perPlayCount);
        w.i32(e->recordTotalCount);
        w.i32(e->verifyType);
        w.optText(e->reviewNote);
        w.u32(e->creatTime);
        w.u32(e->gameCount);
        w.u32(e->gamePraise);
        w.u32(e->sharecount);
        w.optText(e->shareURL);
        w.i32(e->commentNum);
        w.optText(e->userDistrict);
        w.optText(e->userFigure);
        w.u32(static_cast<uint32_t>(e->userPhotos.size()));
        for (const auto& photo : e->userPhotos)
            w.text(photo);
        w.u32(e->onLineDate);
        w.optText(e->summary);
    }
}

} // namespace

store::Bytes encodeCacheEntries(const std::vector<const MWGVMetaData*>& entries) {
    EntryWriter counter;
    writeEntries(counter, entries);
    store::Bytes out(counter.size());
    // Even an empty list takes 5 bytes (version and count), so data() is not null and this pass
    // really writes.
    EntryWriter w(out.data());
    writeEntries(w, entries);
    return out;
}

std::optional<std::vector<std::shared_ptr<MWGVMetaData>>> decodeCacheEntries(const store::Bytes& bytes) {
    EntryReader r(bytes);
    // An empty value ends here too, since a failed read answers 0.
    if (r.u8() != kEntriesVersion) return std::nullopt;
    const uint32_t count = r.u32();
    // Every entry takes more than 64 bytes: a count the value cannot hold is refused before reserving.
    if (!r.ok() || count > bytes.size() / 64) return std::nullopt;
    std::vector<std::shared_ptr<MWGVMetaData>> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        auto e = std::make_shared<MWGVMetaData>();
        e->recordID = r.i32();
        e->recordName = r.optText();
        e->duration = r.i32();
        e->audioUrl = r.optText();
        e->picUrl = r.optText();
        e->iconPicUrl = r.optText();
        e->basepicurl = r.optText();
        e->zoompicurl = r.optText();
        e->author = r.optText();
        e->authorID = r.i32();
        e->userName = r.optText();
        e->babyName = r.optText();
        e->babyAge = r.i32();
        e->babyGender = r.i32();
        e->perPraiseCount = r.i32();
        e->perPlayCount = r.i32();
        e->recordTotalCount = r.i32();
        e->verifyType = r.i32();
        e->reviewNote = r.optText();
        e->creatTime = r.u32();
        e->gameCount = r.u32();
        e->gamePraise = r.u32();
        e->sharecount = r.u32();
        e->shareURL = r.optText();
        e->commentNum = r.i32();
        e->userDistrict = r.optText();
        e->userFigure = r.optText();
        const uint32_t photos = r.u32();
        // Each photo takes at least its 4 length bytes, which bounds the count.
        if (photos > bytes.size() / 4) return std::nullopt;
        for (uint32_t k = 0; k < photos && r.ok(); ++k)
            e->userPhotos.push_back(r.text());
        e->onLineDate = r.u32();
        e->summary = r.optText();
        entries.push_back(std::move(e));
    }
    // An entry cut short may already be in the list, so the list counts only after this check.
    if (!r.ok() || !r.atEnd()) return std::nullopt;
    return entries;
}
