/*
 * Strips the optional header from story bytes, undoes the byte transform and writes files in
 * complemented form. A stream caller takes the settings from the first chunk with headerSettings,
 * then hands each chunk to decryptData with the raw offset in length. decryptData checks the
 * settings, locates the body and its position, and for algorithms 2 and 3 looks each byte up in
 * tables built for that call. Nothing is remembered between calls, so a wrong length gives wrong
 * bytes without an error.
 */
#include "app/player/MWStoryEncryAndDec.h"

#include <array>
#include <cstring>
#include <optional>

#include "platform/core/Files.h"
#include "platform/core/Numbers.h"

namespace {

core::Error mwStoryEncryAndDecError(int64_t code, std::string message) {
    return core::Error{MWStoryEncryAndDec::kErrorDomain, code, std::move(message)};
}

int64_t mwStoryEncryAndDecNumber(const core::Json& settings, const char* key) {
    if (!settings.is_object()) {
        return 0;
    }
    auto found = settings.find(key);
    if (found == settings.end() || !found->is_number()) {
        return 0;
    }
    // Converting a double outside the int64_t range directly is undefined behaviour in C++, hence
    // the clamp.
    if (found->is_number_float()) {
        return core::Numbers::clampFromDouble<int64_t>(found->get<double>());
    }
    if (found->is_number_unsigned()) {
        return static_cast<int64_t>(found->get<uint64_t>());
    }
    return found->get<int64_t>();
}

// The body position modulo 3 as a value in 0..2 (positions before the body are negative).
int mwStoryEncryAndDecPhase(int64_t position) {
    // A C++ remainder takes the sign of the dividend: position -20 gives -2, which becomes phase
    // 1, while position 7 gives 1 directly.
    int64_t phase = position % 3;
    return static_cast<int>(phase < 0 ? phase + 3 : phase);
}

// The transform as one table per position phase: every algorithm maps a byte to a byte depending only on
// the byte, the parameters and the position modulo 3. Only the low 8 bits of every term matter, since the
// transforms use nothing but addition, subtraction, complement and XOR (the remainder is taken first).
using MWStoryEncryAndDecTables = std::array<std::array<unsigned char, 256>, 3>;

// Expects settings that passed mwStoryEncryAndDecCheck: algorithm 2 divides by c, and any
// algorithm other than 0 and 2 lands in the last branch.
MWStoryEncryAndDecTables mwStoryEncryAndDecTables(const MWStoryEncryAndDec::Settings& s) {
    MWStoryEncryAndDecTables tables{};
    // Going through uint64_t gives negative parameters a defined low byte: -1 becomes 255.
    auto low = [](int64_t v) { return static_cast<unsigned>(static_cast<uint64_t>(v) & 0xffu); };
    for (unsigned x = 0; x < 256; ++x) {
        for (unsigned phase = 0; phase < 3; ++phase) {
            unsigned y = 0;
            if (s.algorithm == 0) {
                y = ~x;
            } else if (s.algorithm == 2) {
                // c == -1 would overflow for the smallest a; every remainder by -1 is 0.
                int64_t k = s.c == -1 ? 0 : s.a % s.c;
                // Phase 1 is the complement of phase 0, and phase 2 is the complement of x + b +
                // k. With a = 200, b = 17, c = 9, k is 2, and byte 0x40 becomes 0x2d, 0xd2 or 0xac
                // by phase. The arithmetic is unsigned, so going below zero wraps instead of
                // overflowing.
                unsigned b = low(s.b), kk = low(k);
                if (phase == 0) {
                    y = x - b - kk;
                } else if (phase == 1) {
                    y = b + kk - x - 1u;
                } else {
                    y = 0u - b - x - kk - 1u;
                }
            } else {
                // Each phase XORs with a key that does not depend on x, so applying the transform
                // twice restores the byte. For a = 9, b = 200, c = 1 the keys are 0x48, 0x0f and
                // 0xf9 once cut to 8 bits.
                unsigned a = low(s.a), b = low(s.b), c = low(s.c);
                if (phase == 0) {
                    y = x ^ a ^ (a - b);
                } else if (phase == 1) {
                    y = x ^ b ^ (b - c);
                } else {
                    y = x ^ c ^ (c - a);
                }
            }
            tables[phase][x] = static_cast<unsigned char>(y & 0xffu);
        }
    }
    return tables;
}

std::optional<core::Error> mwStoryEncryAndDecCheck(const MWStoryEncryAndDec::Settings& settings) {
    if (settings.algorithm != 0 && settings.algorithm != 2 && settings.algorithm != 3) {
        return mwStoryEncryAndDecError(MWStoryEncryAndDec::kErrorUnknownAlgorithm,
                                       "unsupported algorithm " + std::to_string(settings.algorithm));
    }
    // Only algorithm 2 divides, so c = 0 remains valid for 0 and 3.
    if (settings.algorithm == 2 && settings.c == 0) {
        return mwStoryEncryAndDecError(MWStoryEncryAndDec::kErrorZeroDivisor, "algorithm 2 with c = 0");
    }
    return std::nullopt;
}

core::Status mwStoryEncryAndDecComplementFile(const std::string& sourcePath, const std::string& targetPath) {
    // The source is read completely before the target is written. Its tag is not looked at, so a
    // header is complemented along with the rest and stays in the output.
    std::optional<std::string> bytes = core::files::readAll(sourcePath);
    if (!bytes) {
        return mwStoryEncryAndDecError(MWStoryEncryAndDec::kErrorFile, "cannot read " + sourcePath);
    }
    return MWStoryEncryAndDec::writeDataToFile(*bytes, targetPath);
}

} // namespace

MWStoryEncryAndDec::Settings MWStoryEncryAndDec::Settings::fromJson(const core::Json& settings) {
    Settings result;
    result.algorithm = mwStoryEncryAndDecNumber(settings, kAlgorithmKey);
    result.a = mwStoryEncryAndDecNumber(settings, kAKey);
    result.b = mwStoryEncryAndDecNumber(settings, kBKey);
    result.c = mwStoryEncryAndDecNumber(settings, kCKey);
    result.length = mwStoryEncryAndDecNumber(settings, kLengthKey);
    return result;
}

core::Json MWStoryEncryAndDec::Settings::toJson() const {
    return core::Json{{kAlgorithmKey, algorithm}, {kAKey, a}, {kBKey, b}, {kCKey, c}, {kLengthKey, length}};
}

core::Status MWStoryEncryAndDec::checkSettings(const Settings& settings) {
    if (auto error = mwStoryEncryAndDecCheck(settings)) {
        return *error;
    }
    return core::Status::success();
}

core::Result<std::string> MWStoryEncryAndDec::decryptData(std::string_view data, const Settings& settings) {
    // This has to come before the tables are built, because it keeps a zero c away from the
    // remainder.
    if (auto error = mwStoryEncryAndDecCheck(settings)) {
        return *error;
    }
    std::string_view body = data;
    // Without a tag the data counts as a later chunk: length includes the 20 header bytes, so raw
    // offset 64 is body position 44, phase 2. An untagged start with length 0 gets -20, which the
    // phase helper accepts.
    int64_t base = settings.length - static_cast<int64_t>(kHeaderLength);
    if (isNewDesAlgorithm(data)) {
        if (data.size() < kHeaderLength) {
            return mwStoryEncryAndDecError(kErrorTruncatedHeader, "data ends inside the container header");
        }
        body = data.substr(kHeaderLength);
        // Here the header is cut from this very data, so nothing is subtracted: a first chunk with
        // length 0 starts at body position 0.
        base = settings.length;
    }

    std::string plain(body.size(), '\0');
    // The complement ignores the position, so no tables or phase are needed.
    if (settings.algorithm == 0) {
        for (std::size_t i = 0; i < body.size(); ++i) {
            plain[i] = static_cast<char>(~static_cast<unsigned char>(body[i]));
        }
        return plain;
    }
    const MWStoryEncryAndDecTables tables = mwStoryEncryAndDecTables(settings);
    int phase = mwStoryEncryAndDecPhase(base);
    for (std::size_t i = 0; i < body.size(); ++i) {
        plain[i] = static_cast<char>(tables[phase][static_cast<unsigned char>(body[i])]);
        phase = phase == 2 ? 0 : phase + 1;
    }
    return plain;
}

core::Result<std::string> MWStoryEncryAndDec::decryptData(std::string_view data, const core::Json& settings) {
    return decryptData(data, Settings::fromJson(settings));
}

bool MWStoryEncryAndDec::isNewDesAlgorithm(std::string_view data) {
    // The size test comes first so that memcmp never reads past the end of short data.
    return data.size() >= kFormatTagLength && std::memcmp(data.data(), kFormatTag, kFormatTagLength) == 0;
}

int MWStoryEncryAndDec::algorithmChoose(std::string_view data) {
    if (!isNewDesAlgorithm(data) || data.size() <= kFormatTagLength) {
        return 0;
    }
    // The cast keeps bytes from 0x80 up positive where char is signed.
    return static_cast<unsigned char>(data[kFormatTagLength]);
}

core::Result<MWStoryEncryAndDec::Settings> MWStoryEncryAndDec::headerSettings(std::string_view data) {
    Settings settings;
    if (!isNewDesAlgorithm(data)) {
        return settings;
    }
    if (data.size() < kHeaderLength) {
        return mwStoryEncryAndDecError(kErrorTruncatedHeader, "data ends inside the container header");
    }
    // Parameters read here lie in 0..255, so a c byte of 0xff means 255 and not -1; negative
    // values can only come from settings built elsewhere.
    settings.algorithm = static_cast<unsigned char>(data[16]);
    settings.a = static_cast<unsigned char>(data[17]);
    settings.b = static_cast<unsigned char>(data[18]);
    settings.c = static_cast<unsigned char>(data[19]);
    if (auto error = mwStoryEncryAndDecCheck(settings)) {
        return *error;
    }
    return settings;
}

std::size_t MWStoryEncryAndDec::headerLength(std::string_view firstBytes) {
    // The 16 tag bytes are enough for the full 20, even if the rest of the header has not arrived
    // yet.
    return isNewDesAlgorithm(firstBytes) ? kHeaderLength : 0;
}

uint64_t MWStoryEncryAndDec::payloadLength(std::string_view firstBytes, uint64_t rawLength) {
    uint64_t header = headerLength(firstBytes);
    // The comparison guards an unsigned subtraction: 10 - 20 would wrap to a huge length.
    return rawLength > header ? rawLength - header : 0;
}

std::string MWStoryEncryAndDec::removeHeaderInfo(std::string_view data) {
    return data.size() < kHeaderLength ? std::string() : std::string(data.substr(kHeaderLength));
}

std::string MWStoryEncryAndDec::encryptData(std::string_view data) {
    std::string result(data.size(), '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        result[i] = static_cast<char>(~static_cast<unsigned char>(data[i]));
    }
    return result;
}

core::Status MWStoryEncryAndDec::writeDataToFile(std::string_view data, const std::string& path) {
    core::Status written = core::files::writeAtomically(path, encryptData(data));
    if (!written) {
        // The lower-level failure is rewrapped, so callers see this class's domain and kErrorFile,
        // with the original message kept at the end.
        return mwStoryEncryAndDecError(kErrorFile, "cannot write " + path + ": " + written.error().message);
    }
    return core::Status::success();
}

core::Status MWStoryEncryAndDec::encryptionWithSourcePath(const std::string& sourcePath,
                                                          const std::string& targetPath) {
    return mwStoryEncryAndDecComplementFile(sourcePath, targetPath);
}

core::Status MWStoryEncryAndDec::decryptWithSourcePath(const std::string& sourcePath,
                                                       const std::string& targetPath) {
    return mwStoryEncryAndDecComplementFile(sourcePath, targetPath);
}
