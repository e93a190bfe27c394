#pragma once
// The program's tour as a table: each step's name (its picture's and its claims'), the line it prints, how
// the app is brought to its screen, and what that screen must show (its claims, TourClaims.h). The runner
// (Tour.cpp) goes down the table in order:
//
//     for (const tour::Step& step : tour::steps()) {
//         if (step.applies && !step.applies(state)) continue;   // a branch not taken in this run
//         tour::Reached reached = step.reach(state);            // taps, commands, waits
//         ... the picture, the dump, the audit and the claims of step.kind ...
//         if (step.leave) step.leave(state);                    // tidies up for the next step
//     }
//
// Steps follow each other: a step starts where the one before left the app, and reads what earlier steps of
// its scene kept in the TourState. When the scene changes, the runner ends the one before (endScene): the
// screens and views it held are let go then, not earlier, since a popped screen that still lives keeps
// answering its requests. The one rule: a step's `applies` only looks (no taps, no waits), so that a branch
// not taken leaves the run exactly as it was. Main thread only, after launch.
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/driver/CommandMode.h"
#include "platform/ui/View.h"

class MWAgeConfirmView;
class MWHomeController;
class MWNewSplash40View;
class MWOneBookStorysController;
class MWPersonalViewController;
class MWStoryCategoryViewController;
class MWStreamingRadioController;
class MWTabBarController;
class MWEducationPlayController;
class ClipDeck;
class CDRecord;
namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

namespace tour {

// What the tour keeps from one step for the next ones.
struct TourState {
    CommandMode mode;
    std::ostringstream ignored; // the commands' printed output
    std::shared_ptr<MWTabBarController> tabs;
    std::shared_ptr<ui::NavigationController> nav; // the navigation controller the current scene uses

    // Held for the scene (endScene lets them go).
    std::shared_ptr<MWNewSplash40View> welcome;
    std::shared_ptr<MWAgeConfirmView> age;
    std::shared_ptr<MWEducationPlayController> courseAudio;
    std::shared_ptr<MWStoryCategoryViewController> categoryGrid;
    std::shared_ptr<MWHomeController> home;
    std::shared_ptr<MWStreamingRadioController> radio;
    std::shared_ptr<ClipDeck> deck;
    std::shared_ptr<MWPersonalViewController> recordingsPage;
    std::shared_ptr<CDRecord> upload;
    std::shared_ptr<ui::ViewController> screen; // the screen a scene's later steps act on
    std::vector<std::shared_ptr<void>> kept;    // other screens and views the scene's steps looked at
    std::string recordingName;
    bool opened = false;  // whether the scene's first screen opened
    bool held = false;    // whether the scene's previous step held (a scene's later steps need it)
    bool playing = false; // whether the scene's story or video plays
    bool withLyrics = false;
    bool settingBefore = false; // a setting's value before the scene switched it

    // Runs one command line; whether it answered ok.
    bool run(const std::string& line) { return mode.execute(line, ignored).ok; }
    // Keeps `object` alive until the scene ends, and gives it back.
    template <typename T> std::shared_ptr<T> keep(std::shared_ptr<T> object) {
        kept.push_back(object);
        return object;
    }
    void endScene();
};

// How a step's reach went: whether its state holds, and text for the end of its line.
struct Reached {
    Reached(bool held, std::string text = {}, ui::ViewPtr picture = nullptr)
        : ok(held), detail(std::move(text)), view(std::move(picture)) {}
    bool ok = false;
    std::string detail;
    ui::ViewPtr view; // a View step's picture
};

enum class StepKind {
    Screen,  // the windows: a picture, a dump and the audit's findings; the claims are checked
    View,    // one view's picture (reach gives the view); the claims are checked, nothing is audited
    Log,     // a line of its own, no picture: the step's text and the reach's detail
    Prepare, // moves the app on without a picture or a line
};

struct Step {
    std::string_view scene; // the steps of a scene follow each other; a new scene ends the one before
    std::string_view name;  // the picture's name ("NN-name.png"); a Prepare or Log step's is never shown
    StepKind kind = StepKind::Screen;
    std::string_view what;           // the step's line (before the reach's detail)
    bool (*applies)(TourState&);     // null: always
    Reached (*reach)(TourState&);    // brings the app to the step's screen
    void (*leave)(TourState&);       // null: nothing to tidy up
    std::vector<std::string> claims; // what the screen shows (TourClaims.h); a Screen step needs some
};

// The tour, in order.
const std::vector<Step>& steps();

} // namespace tour
