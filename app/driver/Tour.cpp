// The program's tour: goes down the step table (TourSteps.cpp), writes a PNG, a dump and the audit's findings
// for each step, checks what each step's screen shows, and judges the findings with the reviewed lists.
#include "app/driver/Tour.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/driver/AppAudit.h"
#include "app/driver/CommandMode.h"
#include "app/driver/CrawlerReport.h"
#include "app/driver/TourClaims.h"
#include "app/driver/TourSteps.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

// Rewrites the tour's section of the known-defects list with `lines`, sorted; the other sections (the
// crawler's) stay as they are.
void writeTourSection(const std::string& path, const std::set<std::string>& lines) {
    std::vector<std::string> section{"# tour"};
    section.insert(section.end(), lines.begin(), lines.end());
    const std::string text = core::files::readAll(path).value_or("");
    auto written = core::files::writeAtomically(path, replaceKnownSection(text, "# tour", section));
    if (!written) std::cout << "error: cannot write " << path << ": " << written.error().message << "\n";
}

// Whether a shown server picture (one not hidden, in a shown window) is still on its way: loading, or
// fading in over its stand-in (a tile's cross-fade lasts 1.5 s).
bool picturePending(const ui::View& view) {
    if (view.isHidden()) return false;
    if (auto net = dynamic_cast<const MWNetImageView*>(&view);
        net && (net->isLoading() || net->hasRunningAnimations()))
        return true;
    for (const auto& sub : view.subviews())
        if (picturePending(*sub)) return true;
    return false;
}

// Lets the server pictures a screen has asked for arrive (a few seconds at most: a busy machine serves
// them late) and their fade in end, so that the step's picture shows them rather than placeholders.
void letPicturesArrive() {
    auto pending = [] {
        for (const auto& w : ui::Application::shared().windows())
            if (picturePending(*w)) return true;
        return false;
    };
    if (!pending()) return;
    CommandMode::waitFor([&] { return !pending(); }, 8);
    CommandMode::pump(0.4);
}

} // namespace

int runTour(const std::string& dir, const TourOptions& options) {
    std::filesystem::create_directories(dir);
    ui::AuditLists lists;
    if (!options.allowedList.empty()) {
        auto loaded = ui::AuditLists::load(options.allowedList, options.knownList);
        if (!loaded) {
            std::cout << "error: " << loaded.error().message << "\n";
            return 2;
        }
        lists = std::move(*loaded);
        lists.setOwnSection("tour");
    }
    std::set<std::string> knownLines; // every error finding of the run, in list form (--write-known)
    int failures = 0;
    int step = 0;
    auto nextPath = [&](std::string_view name) {
        std::string path =
            dir + "/" + (step < 10 ? "0" : "") + std::to_string(step) + "-" + std::string(name) + ".png";
        ++step;
        return path;
    };
    // The toasts, alerts and sheets the tour meets, each audited once while it is up (its own window's
    // findings over the screen as drawn): looked at every tenth of a second of the main loop, which a
    // toast's two seconds outlast, and before every step's picture.
    std::set<std::string> transientKeys;
    int transients = 0;
    auto lookAtTransients = [&] {
        for (const AppTransient& t : currentTransients()) {
            if (!transientKeys.insert(t.key).second) continue;
            const std::string stem = dir + "/transient-" + (transients < 10 ? "0" : "") +
                                     std::to_string(transients) + "-" + t.className;
            ++transients;
            ui::AuditResult audit = ui::ScreenAudit(appAuditOptions()).runFor(*t.view);
            const bool saved = audit.frame && ui::pictureAsShown(audit.frame)->writePng(stem + ".png").ok();
            std::ofstream findings(stem + ".audit.txt");
            findings << "screen " << t.key << "\n";
            for (const auto& finding : audit.findings) {
                const std::string line = ui::AuditLists::formatEntry(t.key, finding);
                findings << (finding.severity == ui::AuditSeverity::Warning ? "warning: " : "") << line
                         << "\n";
                if (finding.severity == ui::AuditSeverity::Error) knownLines.insert(line);
            }
            lists.record(t.key, audit.findings);
            failures += saved ? 0 : 1;
            std::cout << (saved ? "      " : "FAIL  ") << "met " << t.key << " -> " << stem << ".png\n"
                      << std::flush;
        }
    };
    struct Watch {
        std::function<void()> look;
        core::RunLoop::TimerId timer = 0;
        void arm() {
            timer = core::RunLoop::main()->postDelayed(0.1, [this] {
                look();
                arm();
            });
        }
        ~Watch() {
            if (timer) core::RunLoop::main()->cancel(timer);
        }
    } watch{lookAtTransients};
    watch.arm();
    // A Screen step: the windows' picture (rendered once by the audit), the dump, the findings and the
    // claims.
    auto shot = [&](const tour::Step& s, bool ok, const std::string& what) {
        const std::string path = nextPath(s.name);
        CommandMode::layoutAll();
        letPicturesArrive();
        CommandMode::layoutAll();
        lookAtTransients();
        ui::AuditResult audit = ui::ScreenAudit(appAuditOptions()).run();
        // The audit samples the portrait screen; the picture is what the window shows (ScreenPicture.h).
        bool saved = audit.frame && ui::pictureAsShown(audit.frame)->writePng(path).ok();
        ok = ok && saved;
        const std::string stem = path.substr(0, path.size() - 4);
        std::ofstream(stem + ".txt") << ui::dumpScreen();
        const std::string screen = screenKey();
        {
            std::ofstream findings(stem + ".audit.txt");
            findings << "screen " << screen << "\n";
            for (const auto& finding : audit.findings) {
                const std::string line = ui::AuditLists::formatEntry(screen, finding);
                findings << (finding.severity == ui::AuditSeverity::Warning ? "warning: " : "") << line
                         << "\n";
                if (finding.severity == ui::AuditSeverity::Error) knownLines.insert(line);
            }
        }
        lists.record(screen, audit.findings);
        // The step's own claims about its screen: a step whose state looks right while its picture shows
        // something else fails here.
        const bool stated = !s.claims.empty();
        const tour::ClaimCheck check = stated ? tour::checkClaims(s.claims) : tour::ClaimCheck{};
        ok = ok && stated && check.ok();
        failures += ok ? 0 : 1;
        std::cout << (ok ? "ok    " : "FAIL  ") << what << " -> " << path << "\n";
        auto list = [](const char* head, const std::vector<std::string>& claims) {
            if (claims.empty()) return;
            std::cout << "      " << head;
            for (const auto& claim : claims)
                std::cout << " \"" << claim << "\"";
            std::cout << "\n";
        };
        if (!stated) std::cout << "      the step states nothing about its screen\n";
        list("not shown:", check.unmet);
        list("known defect, not shown yet:", check.knownUnmet);
        list("known defect now shown (drop its mark):", check.knownMet);
        std::cout << std::flush;
    };

    tour::TourState state;
    std::string_view scene;
    for (const tour::Step& s : tour::steps()) {
        if (s.scene != scene) {
            state.endScene();
            scene = s.scene;
        }
        if (s.applies && !s.applies(state)) continue;
        const tour::Reached reached = s.reach(state);
        const std::string what = std::string(s.what) + reached.detail;
        switch (s.kind) {
        case tour::StepKind::Screen:
            shot(s, reached.ok, what);
            break;
        case tour::StepKind::View: {
            // One view's picture (the video player's own, which the window's picture draws over): neither
            // dumped nor audited.
            const std::string path = nextPath(s.name);
            bool saved = reached.view && ui::Renderer::writePng(*reached.view, path).ok();
            bool ok = reached.ok && saved && !s.claims.empty() && tour::checkClaims(s.claims).ok();
            failures += ok ? 0 : 1;
            std::cout << (ok ? "ok    " : "FAIL  ") << what << " -> " << path << "\n" << std::flush;
            break;
        }
        case tour::StepKind::Log:
            failures += reached.ok ? 0 : 1;
            std::cout << (reached.ok ? "ok    " : "FAIL  ") << what << (what.ends_with('\n') ? "" : "\n")
                      << std::flush;
            break;
        case tour::StepKind::Prepare:
            break;
        }
        if (s.leave) s.leave(state);
    }
    state.endScene();
    // The audit's judgement over the whole tour: a finding on neither list fails, and so does a known
    // defect that no longer occurs on a screen the tour audited (the known list only ever shrinks).
    const auto verdict = lists.verdict();
    for (const auto& [screen, finding] : verdict.unexpected) {
        std::cout << "FAIL  audit: " << ui::AuditLists::formatEntry(screen, finding) << "\n";
    }
    for (const auto& entry : verdict.stale) {
        std::cout << "FAIL  audit: known defect no longer found (line " << entry.line << "): " << entry.screen
                  << " | " << ui::auditRuleName(entry.rule) << " | " << entry.viewPath << "\n";
    }
    failures += verdict.ok() ? 0 : 1;
    if (!options.writeKnown.empty()) {
        writeTourSection(options.writeKnown, knownLines);
    }
    std::cout << (failures == 0 ? "tour passed" : "tour failed") << " (" << step << " steps)\n";
    return failures == 0 ? 0 : 1;
}
