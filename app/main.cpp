// storyapp: the story-listening application, headless on Linux.
//
//   storyapp [--home DIR] [--server URL] [--tour DIR]
//
// Without --tour it reads commands from standard input, one a line, and answers on standard output (see
// `help`). With --tour DIR it launches, passes the splash or the welcome pages, visits the four tabs,
// writes a PNG of each step into DIR, prints a line per step and exits 0 (1 when a step failed).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue/MWAgeConfirmView.h"
#include "app/foundation/MWHelper.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

using namespace std::chrono_literals;

void layoutAll() {
    for (auto& w : ui::Application::shared().windows()) {
        w->layoutIfNeeded();
    }
}

// Runs the main loop for `seconds` of real time.
void pump(double seconds) {
    auto until = core::Clock::current() + seconds;
    core::RunLoop::main()->runUntil([until] { return core::Clock::current() >= until; },
                                    std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 50));
    layoutAll();
}

bool waitFor(const std::function<bool()>& pred, double maxSeconds) {
    bool ok = core::RunLoop::main()->runUntil(
        pred, std::chrono::milliseconds(static_cast<int64_t>(maxSeconds * 1000)));
    layoutAll();
    return ok;
}

std::shared_ptr<ui::Window> window() {
    return MWHelper::window();
}

ui::ViewPtr viewWithTag(int tag) {
    auto w = window();
    return w ? w->viewWithTag(tag) : nullptr;
}

void pointAtServer(const std::string& url) {
    std::string host = url;
    for (const char* scheme : {"http://", "https://"}) {
        if (host.rfind(scheme, 0) == 0) {
            host = host.substr(std::string(scheme).size());
        }
    }
    while (!host.empty() && host.back() == '/') {
        host.pop_back();
    }
    auto& config = core::Config::shared();
    for (const char* key : {"host.story", "host.wup", "host.json", "host.legacy_json", "host.stat"}) {
        config.set(key, host);
    }
}

bool savePng(const std::string& path) {
    layoutAll();
    auto status = ui::Renderer::writeScreenPng(path);
    if (!status) {
        std::cout << "error: " << status.error().message << "\n";
        return false;
    }
    return true;
}

// Taps a view by its text or title, else by its tag.
bool tapTarget(const std::string& target) {
    if (ui::TestDriver::tapText(target)) {
        return true;
    }
    try {
        size_t used = 0;
        int tag = std::stoi(target, &used);
        if (used == target.size()) {
            if (auto v = viewWithTag(tag)) {
                return ui::TestDriver::tap(v);
            }
        }
    } catch (...) {
    }
    return false;
}

bool sendEvent(const std::string& name, const std::string& arg) {
    auto& app = ui::Application::shared();
    if (name == "resign")
        app.resignActive();
    else if (name == "background")
        app.enterBackground();
    else if (name == "foreground")
        app.enterForeground();
    else if (name == "active")
        app.becomeActive();
    else if (name == "terminate")
        app.terminate();
    else if (name == "memory")
        app.receiveMemoryWarning();
    else if (name == "remote") {
        try {
            return app.sendRemoteControlEvent({ui::kEventTypeRemoteControl, std::stoi(arg)});
        } catch (...) {
            return false;
        }
    } else if (name == "push") {
        auto payload = core::Json::parse(arg, nullptr, false);
        app.receiveRemoteNotification(payload.is_discarded() ? core::Json(arg) : payload);
    } else if (name == "url") {
        return app.handleOpenURL(arg, "");
    } else {
        return false;
    }
    return true;
}

void printHelp() {
    std::cout << "commands:\n"
                 "  dump                 the screen as a text tree\n"
                 "  tap TEXT|TAG         tap the view showing TEXT (or with view tag TAG)\n"
                 "  row SECTION ROW      select a row of the first visible table\n"
                 "  type TEXT            type into the first visible text field\n"
                 "  back                 pop the selected tab's navigation controller\n"
                 "  tab N                switch to tab N (0 to 3)\n"
                 "  wait SECONDS         let the clock run\n"
                 "  event NAME [ARG]     resign|background|foreground|active|terminate|memory|\n"
                 "                       remote SUBTYPE|push JSON|url ADDRESS\n"
                 "  png PATH             save a PNG of the screen\n"
                 "  quit\n";
}

int interactive() {
    std::string line;
    std::cout << "ready\n" << std::flush;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::string rest;
        std::getline(in, rest);
        if (!rest.empty() && rest.front() == ' ') {
            rest.erase(0, 1);
        }
        bool ok = true;
        if (cmd.empty()) {
            continue;
        } else if (cmd == "quit" || cmd == "exit") {
            break;
        } else if (cmd == "help") {
            printHelp();
        } else if (cmd == "dump") {
            layoutAll();
            std::cout << ui::dumpScreen();
        } else if (cmd == "tap") {
            ok = tapTarget(rest);
        } else if (cmd == "row") {
            int section = 0, row = 0;
            std::istringstream(rest) >> section >> row;
            auto tables = ui::TestDriver::findAll<ui::TableView>();
            ok = false;
            for (auto& t : tables) {
                if (ui::TestDriver::isVisible(*t)) {
                    ok = ui::TestDriver::selectRow(t, ui::IndexPath{section, row});
                    break;
                }
            }
        } else if (cmd == "type") {
            ok = false;
            for (auto& f : ui::TestDriver::findAll<ui::TextField>()) {
                if (ui::TestDriver::isVisible(*f)) {
                    ok = ui::TestDriver::typeText(f, rest);
                    break;
                }
            }
        } else if (cmd == "back") {
            auto nav = MWHelper::selectedNavigationController();
            ok = nav && nav->popViewController(true) != nullptr;
        } else if (cmd == "tab") {
            auto tabs = MWHelper::tabBarController();
            ok = tabs != nullptr;
            if (ok) {
                tabs->switchTab(static_cast<unsigned>(std::stoul(rest.empty() ? "0" : rest)));
            }
        } else if (cmd == "wait") {
            pump(rest.empty() ? 1.0 : std::stod(rest));
        } else if (cmd == "event") {
            std::istringstream args(rest);
            std::string name;
            args >> name;
            std::string arg;
            std::getline(args, arg);
            if (!arg.empty() && arg.front() == ' ') {
                arg.erase(0, 1);
            }
            ok = sendEvent(name, arg);
        } else if (cmd == "png") {
            ok = !rest.empty() && savePng(rest);
        } else {
            std::cout << "unknown command (help lists them)\n";
            ok = false;
        }
        core::RunLoop::main()->runUntilIdle();
        layoutAll();
        std::cout << (ok ? "ok" : "failed") << "\n" << std::flush;
    }
    return 0;
}

int tour(const std::string& dir) {
    std::filesystem::create_directories(dir);
    int failures = 0;
    int step = 0;
    auto shot = [&](const std::string& name, bool ok, const std::string& what) {
        std::string path = dir + "/" + (step < 10 ? "0" : "") + std::to_string(step) + "-" + name + ".png";
        ++step;
        bool saved = savePng(path);
        ok = ok && saved;
        failures += ok ? 0 : 1;
        std::cout << (ok ? "ok    " : "FAIL  ") << what << " -> " << path << "\n" << std::flush;
    };

    pump(0.2);
    if (auto welcome = std::dynamic_pointer_cast<MWNewSplash40View>(viewWithTag(kMWNewSplash40ViewTag))) {
        shot("welcome-first-page", true, "welcome pages shown");
        auto scroll = welcome->scrollView();
        scroll->setContentOffset({scroll->contentSize().width - scroll->bounds().size.width, 0});
        layoutAll();
        shot("welcome-last-page", welcome->doneButton() != nullptr, "welcome pages: last page");
        bool tapped = welcome->doneButton() && ui::TestDriver::tap(welcome->doneButton());
        bool gone = tapped && waitFor([] { return viewWithTag(kMWNewSplash40ViewTag) == nullptr; }, 3);
        shot("after-welcome", gone, "welcome pages closed");
    } else {
        shot("splash", viewWithTag(kMWSplashViewTag) != nullptr, "splash shown");
        bool gone = waitFor([] { return viewWithTag(kMWSplashViewTag) == nullptr; }, 12);
        shot("after-splash", gone, "splash removed");
    }
    if (auto age = viewWithTag(kMWAgeConfirmViewTag)) {
        // No age can be chosen yet: the tour looks at the page and sets it aside.
        age->removeFromSuperview();
        layoutAll();
    }
    auto tabs = MWHelper::tabBarController();
    const char* names[] = {"home", "category", "babyshow", "mypage"};
    for (unsigned i = 0; i < 4; ++i) {
        bool ok = tabs != nullptr;
        if (ok) {
            tabs->switchTab(i);
            pump(0.3);
            ok = tabs->selectedIndex() == static_cast<int>(i);
        }
        shot(std::string("tab-") + names[i], ok,
             std::string("tab ") + std::to_string(i) + " (" + names[i] + ")");
    }
    if (tabs) {
        tabs->switchTab(0);
        pump(0.2);
    }
    auto& app = ui::Application::shared();
    app.enterBackground();
    app.enterForeground();
    app.becomeActive();
    pump(0.3);
    shot("back-from-background", true, "returned from the background");
    std::cout << (failures == 0 ? "tour passed" : "tour failed") << " (" << step << " steps)\n";
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string server;
    std::string tourDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc) {
            core::AppFolders::setHome(argv[++i]);
        } else if (arg == "--server" && i + 1 < argc) {
            server = argv[++i];
        } else if (arg == "--tour" && i + 1 < argc) {
            tourDir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: storyapp [--home DIR] [--server URL] [--tour DIR]\n");
            return 2;
        }
    }
    core::RunLoop::bindMainToCurrentThread();
    if (!server.empty()) {
        pointAtServer(server);
    }
    std::printf("storyapp %s, home %s\n", core::Config::shared().string("app.version", "unknown").c_str(),
                core::AppFolders::home().c_str());

    auto delegate = std::make_shared<MWAppDelegate>();
    auto& app = ui::Application::shared();
    app.setDelegate(delegate);
    app.launch();
    layoutAll();

    int rc = tourDir.empty() ? interactive() : tour(tourDir);
    app.terminate();
    core::RunLoop::main()->runUntilIdle();
    (void)core::UserDefaults::standard()->synchronize(); // a failure was logged by the save
    return rc;
}
