/*
 * Gives text one sort order and one case folding, usable both from C++ and from SQL. The two
 * SQLite callbacks only convert arguments and call localizedStandardCompare and foldCase, so both
 * sides get the same answers. registerTextFunctions has to run on a connection before its SQL can
 * name LOCALIZED or store_fold. The collator is made on first use and shared from then on; when
 * ICU fails, comparison falls back to bytes and folding returns the text as it came.
 */
#include "platform/store/Collation.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"

namespace store {

namespace {

struct CollatorHolder {
    UCollator* collator = nullptr;
    CollatorHolder() {
        UErrorCode status = U_ZERO_ERROR;
        collator = ucol_open(uloc_getDefault(), &status);
        if (U_FAILURE(status)) {
            // ICU functions return at once when handed a failing status, so it must be cleared
            // before the second attempt.
            status = U_ZERO_ERROR;
            collator = ucol_open("", &status);
        }
        if (U_FAILURE(status) || !collator) {
            LOG_ERROR("store", "no ICU collator: " << u_errorName(status));
            collator = nullptr;
            return;
        }
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
};

// ucol_strcollUTF8 on a shared, never-modified collator is safe from any thread. Never closed: a context
// on a thread that lives for the whole process may still sort while statics are torn down at exit.
const UCollator* sharedCollator() {
    static const auto* holder = new CollatorHolder;
    return holder->collator;
}

int compareBytes(std::string_view a, std::string_view b) {
    // Reduces the result to exactly -1, 0 or 1, the same values the collator path returns.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int sqliteLocalizedCompare(void*, int na, const void* a, int nb, const void* b) {
    return localizedStandardCompare(std::string_view(static_cast<const char*>(a), size_t(na)),
                                    std::string_view(static_cast<const char*>(b), size_t(nb)));
}

void sqliteFold(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before its length because this call may convert the value to UTF-8, and
    // the byte count must describe the converted form.
    const unsigned char* text = sqlite3_value_text(argv[0]);
    int n = sqlite3_value_bytes(argv[0]);
    std::string folded = foldCase(std::string_view(reinterpret_cast<const char*>(text), size_t(n)));
    // SQLITE_TRANSIENT makes SQLite take its own copy; the local string is gone when this function
    // returns.
    sqlite3_result_text(ctx, folded.data(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    const UCollator* c = sharedCollator();
    if (!c) return compareBytes(a, b);
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r =
        ucol_strcollUTF8(c, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
    if (U_FAILURE(status)) return compareBytes(a, b);
    if (r == UCOL_EQUAL) return compareBytes(a, b); // a total order: equal-collating texts by bytes
    return r == UCOL_LESS ? -1 : 1;
}

std::string foldCase(std::string_view text) {
    bool ascii = true;
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80) ascii = false;
    // Pure ASCII needs no ICU conversion; only A to Z change.
    if (ascii) {
        std::string out(text);
        for (auto& ch : out)
            if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    // UTF-8 never needs more UTF-16 units than it has bytes, so this always fits, with one extra
    // for the terminator. "Straße" is 7 bytes: 8 slots here, 6 units used, then room for 19 when
    // folding to "strasse".
    std::vector<UChar> src(text.size() + 1);
    u_strFromUTF8(src.data(), int32_t(src.size()), &len, text.data(), int32_t(text.size()), &status);
    if (U_FAILURE(status)) return std::string(text);
    // Folding can lengthen text, up to three units for one.
    std::vector<UChar> folded(size_t(len) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t flen =
        u_strFoldCase(folded.data(), int32_t(folded.size()), src.data(), len, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::string(text);
    // A UTF-16 unit takes at most three bytes in UTF-8, so four per unit leaves room to spare; the
    // string is cut to the real length afterwards.
    std::string out(size_t(flen) * 4 + 1, '\0');
    int32_t olen = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &olen, folded.data(), flen, &status);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(size_t(olen));
    return out;
}

bool registerTextFunctions(sqlite3* db) {
    int rc =
        sqlite3_create_collation_v2(db, "LOCALIZED", SQLITE_UTF8, nullptr, sqliteLocalizedCompare, nullptr);
    if (rc != SQLITE_OK) return false;
    // The deterministic flag promises equal output for equal input, which lets SQLite reuse
    // results and accept the function in index expressions.
    rc = sqlite3_create_function_v2(db, "store_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    sqliteFold, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK;
}

} // namespace store
