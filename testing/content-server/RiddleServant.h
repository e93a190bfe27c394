#pragma once
// The content server's riddle set for the companion's riddle screen: "GET /riddles/list" answers
//   {"guessID": kGuessID, "riddles": [{"id", "name", "domain", "lstory", "hstory", "spic", "pics",
//    "answers", "right", "encrypt", "picVersion", "stamp"}, ...]}
// where "domain" is the server's host and port, "pics" the scrambled path of the answer pictures (the app
// asks "<path>/<id>_<i>.png" for answer i) and "lstory"/"hstory" the riddle's spoken audio (full addresses).
// The pictures are drawn into the data folder at install time: each answer its own picture of what it
// names (an apple, a fish, a car, ...), on a light card with rounded corners that the app's answer frame
// covers to its edge; the picture is clear outside the card, so the page shows past the frame's corners.
// The audio is the riddle read aloud when the data is spoken (espeak-ng) and a short tone otherwise.
//
// Thread contract: install() on the thread that starts the server; the handler runs on its workers.
#include <cstdint>
#include <string>
#include <vector>

namespace content_server {

class ContentServer;

class RiddleServant {
public:
    static constexpr int32_t kGuessID = 1;
    static constexpr int kPictureSide = 300; // pixels; the answer frame is 150 points at scale 2

    struct Riddle {
        std::string id;
        std::string name; // the title shown while it plays
        std::string text; // the riddle as read aloud
        std::vector<std::string> answers;
        std::vector<std::string> pictures; // the drawing of each answer (a name of draw())
        uint32_t right = 0;
    };
    static const std::vector<Riddle>& riddles();

    // "riddles/pics" and "riddles/audio", relative to the data folder.
    static std::string picturePath(const std::string& riddleID, size_t answer);
    static std::string audioPath(const std::string& riddleID);

    // Draws the pictures (once a data folder), makes the audio and registers the list's handler.
    static void install(ContentServer& server);
    // Draws one answer picture by its drawing name ("butterfly", "dog", "watermelon", "moon", "sun",
    // "balloon", "fish", "car", "apple") as a PNG of kPictureSide pixels. False when it could not be written.
    static bool draw(const std::string& drawing, const std::string& path);
};

} // namespace content_server
