// A step of the crawl (a tap, a row, a swipe) settled, and the alerts and action sheets it brought:
// recorded, answered when they ask for a text, and closed.
#include <algorithm>

#include "app/driver/CrawlerImpl.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/TestDriver.h"

bool Crawler::Impl::closeAlerts(const std::string& from, const std::string& action,
                                const std::vector<std::string>& path) {
    auto& app = ui::Application::shared();
    for (int round = 0; round < 5; ++round) {
        std::shared_ptr<ui::AlertView> alert = app.topAlert();
        std::shared_ptr<ui::ActionSheet> sheet =
            app.visibleActionSheets().empty() ? nullptr : app.visibleActionSheets().back();
        if (!alert && !sheet) {
            return true;
        }
        // An alert without buttons tells of work under way (the saving of a recording, converted on
        // a thread of its own in real time): it is waited for with the clock standing still, as a
        // request is, and what comes after it is settled.
        if (alert && alert->numberOfButtons() == 0) {
            std::weak_ptr<ui::AlertView> weak = alert;
            core::RunLoop::main()->runUntil(
                [weak] {
                    auto shown = weak.lock();
                    return !shown || !shown->isVisible();
                },
                std::chrono::milliseconds(static_cast<int64_t>(options.settleWallSeconds * 1000)));
            if (!alert->isVisible()) {
                if (!settle(from, action, path)) {
                    return false;
                }
                continue;
            }
        }
        std::string name = alert ? (alert->title().empty() ? alert->message() : alert->title())
                                 : (sheet->title().empty() ? sheet->buttonTitleAtIndex(0) : sheet->title());
        AppScreen screen;
        screen.key = std::string(alert ? "Alert:" : "ActionSheet:") + name;
        screen.className = alert ? "AlertView" : "ActionSheet";
        screen.title = name;
        int count = alert ? alert->numberOfButtons() : sheet->numberOfButtons();
        int cancel = alert ? alert->cancelButtonIndex() : sheet->cancelButtonIndex();
        if (!screens.count(screen.key)) {
            auto shown = path;
            shown.push_back(action);
            record(screen, shown, alert ? static_cast<ui::View*>(alert.get()) : sheet.get());
            if (cancel < 0) {
                result.notes.push_back(screen.key + ": no cancel button, closed by its " +
                                       (count == 1 ? "only" : "first") + " button");
            }
        }
        addEdge(from, screen.key, action, CrawlEdge::Kind::Alert);
        ++alertsInStep;
        // An alert that asks for a text is answered once, as a person fills it in and confirms it;
        // what that made (a new custom list) is explored with the screen that brought the alert.
        if (alert && typedAlerts.insert(screen.key).second) {
            ++result.steps;
            if (auto title = crawler::answerTextAlert(alert)) {
                std::string typed = "type \xE3\x80\x8C" + std::string(crawler::kTypedText) +
                                    "\xE3\x80\x8D and click \"" + *title + "\"";
                log(typed + " on " + screen.key);
                typedOn = from;
                if (!settle(screen.key, typed, path)) {
                    return false;
                }
                continue;
            }
            --result.steps;
        }
        cancel = std::max(cancel, 0);
        if (confirmAlerts && count > 1) {
            cancel = cancel == 0 ? 1 : 0;
        }
        std::string title = alert ? alert->buttonTitleAtIndex(cancel) : sheet->buttonTitleAtIndex(cancel);
        ++result.steps;
        bool clicked =
            alert ? ui::TestDriver::clickAlertButton(title) : ui::TestDriver::clickActionSheetButton(title);
        if (!clicked || count == 0) {
            // Nothing to click: as a relaunch would, it goes away.
            if (alert) {
                alert->dismissWithClickedButtonIndex(cancel, false);
            } else {
                sheet->dismissWithClickedButtonIndex(cancel, false);
            }
        }
        if (!settle(screen.key, "close by \"" + title + "\"", path)) {
            return false;
        }
    }
    return true;
}

Crawler::Impl::Outcome Crawler::Impl::step(const CrawlAction& action, const std::string& from,
                                           const std::vector<std::string>& path, bool secondTapOnly) {
    auto window = crawlWindow();
    auto target = window ? crawler::locate(window, action) : nullptr;
    if (!target) {
        return Outcome::NotThere;
    }
    if (action.kind == CrawlAction::Kind::Tap && !action.inRow() &&
        !crawler::tapReaches(*target, action.x, action.y)) {
        if (auto shown = showAgainByHolder(target, from, path); shown != Outcome::Done) {
            return shown;
        }
    }
    ++result.steps;
    alertsInStep = 0;
    keepPhaseUp(from);
    if (!crawler::perform(window, action)) {
        return Outcome::NotThere;
    }
    if (action.twice && !secondTapOnly) {
        if (!settle(from, action.describe(), path) || !closeAlerts(from, action.describe(), path)) {
            return Outcome::Hang;
        }
        window = crawlWindow();
        ++result.steps;
        if (!window || !crawler::perform(window, action)) {
            return Outcome::NotThere;
        }
    }
    if (!settle(from, action.describe(), path) || !closeAlerts(from, action.describe(), path)) {
        return Outcome::Hang;
    }
    const auto& opened = ui::Application::shared().openedURLs();
    for (; urlsSeen < opened.size(); ++urlsSeen) {
        auto& links = result.externalLinks;
        if (std::find(links.begin(), links.end(), opened[urlsSeen]) == links.end()) {
            links.push_back(opened[urlsSeen]);
        }
        addEdge(from, "external:" + opened[urlsSeen], action.describe(), CrawlEdge::Kind::External);
    }
    lookForErrorViews(currentAppScreen().key, action.describe(), path);
    return Outcome::Done;
}

Crawler::Impl::Outcome Crawler::Impl::showAgainByHolder(const ui::ViewPtr& control, const std::string& from,
                                                        const std::vector<std::string>& path) {
    // Only a control that faded (itself or a view around it see-through), not one hidden for good or one
    // that shows but is covered.
    bool faded = false;
    for (auto v = control; v; v = v->superview()) {
        if (v->isHidden()) {
            return Outcome::NotThere;
        }
        faded = faded || v->alpha() < 0.01;
    }
    if (!faded || !control->window()) {
        return Outcome::NotThere;
    }
    for (auto holder = control->superview(); holder; holder = holder->superview()) {
        if (!crawler::isTapTarget(*holder)) {
            continue;
        }
        auto point = crawler::reachablePoint(*holder);
        if (!point) {
            return Outcome::NotThere;
        }
        CrawlAction show;
        show.path = crawler::viewPath(*holder);
        show.label = crawler::shownText(*holder);
        show.x = point->first;
        show.y = point->second;
        const std::string described = "show " + crawler::viewPath(*control) + " by " + show.describe();
        log(described + " on " + from);
        ++result.steps;
        if (!crawler::perform(crawlWindow(), show)) {
            return Outcome::NotThere;
        }
        const bool held = holdClock;
        holdClock = true;
        bool settled = settle(from, described, path);
        holdClock = held;
        if (!settled) {
            return Outcome::Hang;
        }
        return crawler::tapReaches(*control) ? Outcome::Done : Outcome::NotThere;
    }
    return Outcome::NotThere;
}
