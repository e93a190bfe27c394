// storyapp: the story-listening application, headless on Linux.
#include <cstdio>
#include <string>

#include "platform/core/Config.h"

int main(int argc, char** argv) {
    std::string home;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) home = argv[++i];
    }
    std::printf("storyapp %s\n", core::Config::shared().string("app.version", "unknown").c_str());
    std::printf("home: %s\n", home.empty() ? "(default)" : home.c_str());
    return 0;
}
