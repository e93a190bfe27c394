// storyapp: the story-listening application, headless on Linux.
#include <cstdio>
#include <string>

#include "platform/core/AppFolders.h"
#include "platform/core/Config.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) {
            core::AppFolders::setHome(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: storyapp [--home DIR]\n");
            return 2;
        }
    }
    std::printf("storyapp %s\n", core::Config::shared().string("app.version", "unknown").c_str());
    std::printf("home: %s\n", core::AppFolders::home().c_str());
    return 0;
}
