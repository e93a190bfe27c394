// Installing a 5 MB suit package through the suit model (checks, staging, move into the resource folder,
// manifest, rows and save) against unzipping the same archive with minizip alone into a folder. Both run
// in the same program so their figures compare directly; the install should reach at least 0.7 of the
// plain unzip's speed. On a busy machine compare with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/companion/CDMSuit.h"
#include "app/companion/MWMZipAnalysis.h"
#include "app/companion/MWSceneData.h"
#include "app/foundation/GWStore.h"
#include "platform/core/AppFolders.h"
#include "tools/suitgen/SuitPackage.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
    std::string root;
    std::string package;
    std::unique_ptr<core::AppHomeScope> home;

    Fixture() {
        root = (fs::temp_directory_path() / ("companion-bench-" + std::to_string(::getpid()))).string();
        fs::create_directories(root);
        package = root + "/suit.zip";
        (void)suitpack::writeZip(package, suitpack::sizedSuit(70, 1, 701, 5 << 20));
        home = std::make_unique<core::AppHomeScope>(root + "/home");
        GWStore::init();
    }
    ~Fixture() {
        home.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_InstallThroughSuitModel(benchmark::State& state) {
    auto& f = fixture();
    MWSceneData item;
    item.fileId = 7000;
    for (auto _ : state) {
        if (!MWMZipAnalysis::analysisZipPath(f.package, item)) state.SkipWithError("install failed");
        (void)CDMSuit::saveCurrentContext();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (5 << 20));
}

void BM_UnzipWithMinizipAlone(benchmark::State& state) {
    auto& f = fixture();
    const std::string out = f.root + "/plain";
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        fs::create_directories(out);
        unzFile zip = unzOpen64(f.package.c_str());
        for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
            char name[512];
            unz_file_info64 info{};
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
            unzOpenCurrentFile(zip);
            std::ofstream file(out + "/" + name, std::ios::binary | std::ios::trunc);
            int n = 0;
            while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
                file.write(buffer.data(), n);
            unzCloseCurrentFile(zip);
        }
        unzClose(zip);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (5 << 20));
}

BENCHMARK(BM_InstallThroughSuitModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipWithMinizipAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
