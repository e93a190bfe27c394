#pragma once
// MWRiddleList: the riddle set the content host offers, read from "riddles/list" on the JSON host and made
// into the riddle screen's list (MWRiddleData), with the set's id as the screen's guessID.
//
//     MWRiddleList::load([](std::optional<MWRiddleList::Set> set) {
//         if (set) { screen->setPlayList(set->riddles); screen->setGuessID(set->guessID); }
//     });
//
// The answer is a JSON object: {"guessID": number, "riddles": [riddle, ...]}, each riddle
// {"id", "name", "domain", "lstory", "hstory", "spic" (texts), "pics" (scrambled picture paths, one per
// answer), "answers" (texts, in the same order), "right" (the right answer's index), "encrypt",
// "picVersion", "stamp" (numbers)}. A riddle without an id or a name, or whose pictures and answers do not
// pair up, is left out; numbers out of their range count as absent.
//
// Thread contract: main thread; the completion runs on the main thread, once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/companion/riddles/MWRiddleData.h"
#include "platform/core/Json.h"

class MWRiddleList {
public:
    struct Set {
        int32_t guessID = 0;
        std::vector<std::shared_ptr<MWRiddleData>> riddles;
    };
    using Completion = std::function<void(std::optional<Set>)>;

    // Nothing when the answer is not an object with at least one usable riddle.
    static std::optional<Set> parse(const core::Json& reply);
    // "http://<the JSON host>/riddles/list".
    static std::string listURL();
    // Asks the host; nothing reaches `done` but a usable set or nothing (failure, bad answer).
    static void load(Completion done);
};
