// The shared libraries the dynamic loader maps at start: SDL, which only the desktop window, the speakers
// and the microphone use, is loaded when first used (with the X11, Wayland and sound-server libraries under
// it), and libcurl by the network thread when it starts (with its TLS, Kerberos, LDAP and SSH libraries), so
// a program linked from the app's libraries names neither among the libraries it needs. This
// test program is linked from the same libraries as storyapp, so its own needed list shows what the launch
// pays for. (FFmpeg's libraries are loaded on first use by storyapp too, but this program needs them at
// start: the content server linked into it makes its sample videos with them. bench/StartupBench counts
// the libraries storyapp maps.)
#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

namespace {

// The address this program is loaded at (the first object dl_iterate_phdr reports is the program).
ElfW(Addr) programBase() {
    ElfW(Addr) base = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            *static_cast<ElfW(Addr)*>(out) = info->dlpi_addr;
            return 1;
        },
        &base);
    return base;
}

// The DT_NEEDED names of this program's dynamic section.
std::vector<std::string> neededLibraries() {
    const char* strings = nullptr;
    const ElfW(Addr) base = programBase();
    for (const ElfW(Dyn)* d = _DYNAMIC; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_STRTAB) {
            // Some loaders relocate the table's address in the dynamic section, others leave it as linked.
            const ElfW(Addr) at = d->d_un.d_ptr;
            strings = reinterpret_cast<const char*>(at >= base ? at : base + at);
        }
    }
    std::vector<std::string> names;
    if (!strings) {
        return names;
    }
    for (const ElfW(Dyn)* d = _DYNAMIC; d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_NEEDED) {
            names.emplace_back(strings + d->d_un.d_val);
        }
    }
    return names;
}

TEST(StartupLibrariesTest, SdlAndCurlAreNotLoadedAtStart) {
    const auto needed = neededLibraries();
    ASSERT_FALSE(needed.empty());
    // Libraries the launch does use are named (the check reads the list right).
    bool hasCairo = false;
    for (const auto& name : needed) {
        hasCairo = hasCairo || name.rfind("libcairo.so", 0) == 0;
        EXPECT_NE(name.rfind("libSDL2", 0), 0u) << name << " is loaded at start";
        EXPECT_NE(name.rfind("libcurl", 0), 0u) << name << " is loaded at start";
    }
    EXPECT_TRUE(hasCairo);
}

} // namespace
