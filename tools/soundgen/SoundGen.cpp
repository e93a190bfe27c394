// soundgen OUTPUT_FOLDER: writes the bundle's synthesised sounds (the riddle screen's answerRight.mp3 and
// answerWrong.mp3) into the folder.
#include <cstdio>
#include <filesystem>

#include "tools/soundgen/AnswerSounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    if (auto st = soundgen::writeAnswerSounds(out); !st) {
        std::fprintf(stderr, "soundgen: %s\n", st.error().describe().c_str());
        return 1;
    }
    return 0;
}
