#pragma once
// Suit packages from untrusted bytes, shared by the libFuzzer target (SuitPackageFuzz.cpp) and the test that
// replays its corpus. The bytes are a downloaded zip: its directory is listed (MWZipUnpacker::fileNames) and
// it is unpacked (MWZipUnpacker::unpack) into a folder that already holds a file, with caps small enough to
// be reached quickly (kLimits; the same checks as the suit defaults). Afterwards
// - nothing is left beside the folder (no staging folder, nothing written outside);
// - a refused archive left the folder as it was;
// - an unpacked one gave exactly the files it lists, regular files only (no links), private (0600), each and
//   all within the caps.
// Answers the number of files unpacked, or -1 when the archive was refused. Aborts on a fault. One caller at
// a time (one work folder per process).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/companion/MWZipUnpacker.h"

namespace suit_package_fuzz {

namespace fs = std::filesystem;

inline constexpr MWZipUnpacker::Limits kLimits{64, 256u << 10, 1u << 20};

[[noreturn]] inline void fault(const std::string& what) {
    std::fprintf(stderr, "suit package fuzz: %s\n", what.c_str());
    std::abort();
}

// A folder of this process under the temporary folder, removed when the process exits.
inline const fs::path& workFolder() {
    static const auto* folder = [] {
        auto* path =
            new fs::path(fs::temp_directory_path() / ("storyapp-suit-fuzz-" + std::to_string(::getpid())));
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(workFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int unpackHostilePackage(const uint8_t* data, size_t size) {
    const fs::path work = workFolder();
    const fs::path zip = work / "package.zip";
    const fs::path suit = work / "suit";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(suit, ec);
    if (ec) fault("cannot make the work folder");
    {
        std::ofstream(zip, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        std::ofstream(suit / "keep.txt") << "kept";
    }

    (void)MWZipUnpacker::fileNames(zip.string());
    auto unpacked = MWZipUnpacker::unpack(zip.string(), suit.string(), kLimits);

    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(work))
        beside.insert(entry.path().filename().string());
    if (beside != std::set<std::string>{"package.zip", "suit"}) fault("something was left beside the folder");

    std::set<std::string> found;
    uint64_t total = 0;
    for (auto it = fs::recursive_directory_iterator(suit); it != fs::recursive_directory_iterator(); ++it) {
        const auto status = it->symlink_status();
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status))
            fault("a link or special file was unpacked: " + it->path().string());
        const std::string name = fs::relative(it->path(), suit).string();
        found.insert(name);
        const auto bytes = fs::file_size(it->path());
        total += bytes;
        if (name == "keep.txt" && readAll(it->path()) == "kept") continue;
        if (bytes > kLimits.maxEntryBytes) fault("a file past the entry cap: " + name);
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || (st.st_mode & 07777) != 0600)
            fault("a file that is not private: " + name);
    }
    if (!unpacked) {
        if (found != std::set<std::string>{"keep.txt"} || readAll(suit / "keep.txt") != "kept")
            fault("a refused archive changed the folder");
        return -1;
    }
    std::set<std::string> listed{unpacked.value().begin(), unpacked.value().end()};
    listed.insert("keep.txt");
    if (found != listed) fault("the files unpacked are not the files listed");
    for (const auto& name : unpacked.value())
        if (!MWZipUnpacker::isSafeRelativePath(name)) fault("an unsafe name was unpacked: " + name);
    if (total > kLimits.maxTotalBytes + 4) fault("the files unpacked are past the total cap");
    return static_cast<int>(unpacked.value().size());
}

} // namespace suit_package_fuzz
