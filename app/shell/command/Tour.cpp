// The program's tour: launches through the first start's pages, visits every screen a user reaches, writes
// a PNG of each step and checks what each step's screen shows.
#include "app/shell/command/Tour.h"
#include "app/shell/command/AppAudit.h"
#include "app/shell/command/CrawlerReport.h"
#include "app/shell/command/TourClaims.h"
#include "platform/ui/testing/ScreenAudit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/account/GWSignUpManager.h"
#include "app/account/MWLoginUserModifyController.h"
#include "app/account/MWMyHomePageController.h"
#include "app/catalogue/MWAgeConfirmView.h"
#include "app/catalogue/MWAgePicker.h"
#include "app/catalogue/MWCategoryData.h"
#include "app/catalogue/MWGetAgesAction.h"
#include "app/catalogue/MWOneBookStorysController.h"
#include "app/catalogue/MWStoryBookViewController.h"
#include "app/catalogue/MWStoryCategoryViewController.h"
#include "app/catalogue/MWTab2CommonMethods.h"
#include "app/community/MWMessageCenterManage.h"
#include "app/community/MWShareView.h"
#include "app/community/messages/MWCommentController.h"
#include "app/community/messages/MWMessageCenterFootAction.h"
#include "app/companion/scene/MWZiruDaziPlayingViewController.h"
#include "app/contest/BGVCacheHelper.h"
#include "app/contest/MWBabyShowViewController.h"
#include "app/contest/MWMatchData.h"
#include "app/contest/join/MWPopActivityListView.h"
#include "app/contest/page/MWActivityDetailViewController.h"
#include "app/contest/page/MWMatchRankController.h"
#include "app/contest/screens/MWActivityZoneController.h"
#include "app/contest/screens/MWMatchViewController.h"
#include "app/contest/screens/MWRankListController.h"
#include "app/courses/MWEducationNewInfoController.h"
#include "app/courses/MWEducationPlayController.h"
#include "app/foundation/CDRecord.h"
#include "app/foundation/MWAStory.h"
#include "app/foundation/MWDataManager.h"
#include "app/foundation/MWHelper.h"
#include "app/foundation/MWLocalStoryHandler.h"
#include "app/foundation/MWUserDefaults.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/home/MWHomeBannerData.h"
#include "app/home/MWHomeBannerViewController.h"
#include "app/home/MWHomeController.h"
#include "app/home/discover/MWSearchController.h"
#include "app/home/discover/MWSearchResultContrller.h"
#include "app/library/MWDownLoadManager.h"
#include "app/library/MWDownloadingController.h"
#include "app/library/MWMyStoryBaseController.h"
#include "app/player/MWPlayerHelper.h"
#include "app/player/MWStoryPlayerAction.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/MWTabPlayingButton.h"
#include "app/player/radioui/MWRadioController.h"
#include "app/player/video/ClipDeck.h"
#include "app/player/video/VideoPlayerView.h"
#include "app/recording/page/MWPersonalViewController.h"
#include "app/shell/MWAppDelegate.h"
#include "app/shell/MWIPhoneStartEngine.h"
#include "app/shell/MWNewSplash40View.h"
#include "app/shell/MWSplashView.h"
#include "app/shell/command/CommandMode.h"
#include "app/shell/command/UploadCommands.h"
#include "app/shell/tabbar/MWTabBarController.h"
#include "app/shell/tabbar/MWTabBarItemsView.h"
#include "platform/core/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/Config.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SdlAudio.h"
#include "platform/media/SdlAudioSink.h"
#include "platform/media/SdlCaptureSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/TestDriver.h"
#include "platform/ui/testing/ViewDump.h"

namespace {

void layoutAll() {
    CommandMode::layoutAll();
}

void pump(double seconds) {
    CommandMode::pump(seconds);
}

bool waitFor(const std::function<bool()>& pred, double maxSeconds) {
    return CommandMode::waitFor(pred, maxSeconds);
}

std::shared_ptr<ui::Window> window() {
    return MWHelper::window();
}

// Null stands for two cases, no window and no view with this tag, so a wait for a view to go away
// also ends when there is no window.
ui::ViewPtr viewWithTag(int tag) {
    auto w = window();
    return w ? w->viewWithTag(tag) : nullptr;
}

// Whether the story with this id becomes the shared player's playing story within 10 s.
bool startsPlaying(int64_t storyID) {
    // The id and the state are checked together: right after a row is tapped the story played
    // before can still be the current one, and its playing state must not count for the new story.
    return waitFor(
        [storyID] {
            auto current = MWPlayerHelper::currentStoryData();
            return current && current->storyID() == storyID &&
                   MWStoryPlayerAction::sharedPlayer()->state() == MWStoryPlayerAction::StatePlaying;
        },
        10);
}

// Slides the playing page away and pauses the story, so that the next step starts from a quiet screen.
void closeAndPausePlayer() {
    // The page goes first, while the story still plays, and gets a second to slide out; the pause
    // then has half a second to take effect before the caller goes on.
    MWPlayerHelper::closePlayingView();
    pump(1);
    MWPlayerHelper::pause();
    pump(0.5);
}

// Rewrites the tour's section of the known-defects list with `lines`, sorted; the other sections (the
// crawler's) stay as they are.
void writeTourSection(const std::string& path, const std::set<std::string>& lines) {
    // The heading is the section's first line. The set hands over its lines sorted and without
    // duplicates, so a defect met in several steps is listed once; an empty set leaves the heading
    // alone.
    std::vector<std::string> section{"# tour"};
    section.insert(section.end(), lines.begin(), lines.end());
    // A list that cannot be read counts as empty text and not as an error.
    const std::string text = core::files::readAll(path).value_or("");
    // A failed write is printed but not handed back, so it does not change the tour's result.
    auto written = core::files::writeAtomically(path, replaceKnownSection(text, "# tour", section));
    if (!written) std::cout << "error: cannot write " << path << ": " << written.error().message << "\n";
}

} // namespace

// Runs the steps in a fixed order, because later ones build on what earlier ones leave: the age
// chosen in the chooser decides the category tab's tiles, the sign-in comes before the account's
// pages, and the recording saved as "小红帽" is opened again for the contest popup. A failed step is
// counted and the tour goes on. Returns 0 when nothing failed, 1 when a step or the audit did, and
// 2 when the audit's lists cannot be loaded, in which case no step is run.
int runTour(const std::string& dir, const TourOptions& options) {
    std::filesystem::create_directories(dir);
    ui::AuditLists lists;
    // The known list is read together with the allowed list; when no allowed list is given, a
    // known list named in the options is not loaded and `lists` stays as constructed.
    if (!options.allowedList.empty()) {
        auto loaded = ui::AuditLists::load(options.allowedList, options.knownList);
        if (!loaded) {
            std::cout << "error: " << loaded.error().message << "\n";
            return 2;
        }
        // The section is set after the move, since the move replaces the whole object and would
        // drop a section set earlier.
        lists = std::move(*loaded);
        lists.setOwnSection("tour");
    }
    std::set<std::string> knownLines; // every error finding of the run, in list form (--write-known)
    int failures = 0;
    // The number of the next picture, starting at 0, and at the end the count of pictures
    // reported. The video block further down raises it by hand because it writes its picture
    // without `shot`.
    int step = 0;
    // Writes three files with one stem (picture, view dump, audit findings) and then judges the
    // step. It passes when the caller's `ok` is true, the picture was written, and claims exist
    // under `name` and hold. The caller works out `ok` before the call, so before the layout done
    // here; a caller whose check needs fresh layout has to lay out first.
    auto shot = [&](const std::string& name, bool ok, const std::string& what) {
        // Two digits keep the files in step order when sorted by name: step 7 named "tab-home"
        // gives "07-tab-home.png", step 12 gets no added zero.
        std::string path = dir + "/" + (step < 10 ? "0" : "") + std::to_string(step) + "-" + name + ".png";
        ++step;
        // The audit renders the screen once; its picture is the step's picture.
        layoutAll();
        ui::AuditResult audit = ui::ScreenAudit(appAuditOptions()).run();
        // A missing frame and a failed write both end as false, so a step without a picture cannot
        // pass even if its state was right.
        bool saved = audit.frame && audit.frame->writePng(path).ok();
        ok = ok && saved;
        // Takes off the four characters of ".png", so "out/07-tab-home.png" becomes
        // "out/07-tab-home" and the two text files lie beside the picture.
        const std::string stem = path.substr(0, path.size() - 4);
        std::ofstream(stem + ".txt") << ui::dumpScreen();
        // The key is read once and used for the findings file, the known lines and the record, so
        // that the three name the same screen.
        const std::string screen = screenKey();
        {
            std::ofstream findings(stem + ".audit.txt");
            findings << "screen " << screen << "\n";
            // Warnings go into the step's file with a prefix but not into `knownLines`; a line
            // there is built by formatEntry without a prefix, in the form that the known list
            // uses.
            for (const auto& finding : audit.findings) {
                const std::string line = ui::AuditLists::formatEntry(screen, finding);
                findings << (finding.severity == ui::AuditSeverity::Warning ? "warning: " : "") << line
                         << "\n";
                if (finding.severity == ui::AuditSeverity::Error) knownLines.insert(line);
            }
        }
        // Findings are gathered here and judged after the last step. An audit finding therefore
        // does not turn this step's line into FAIL; it shows up in the verdict at the end.
        lists.record(screen, audit.findings);
        // The step's own claims about its screen: a step whose state looks right while its picture shows
        // something else fails here.
        const auto* claims = tour::claimsOf(name);
        // Claims are looked up by the step's name. Without an entry the check stays default-made,
        // which avoids reading through null, and the next line fails the step. A new or renamed
        // step needs claims under exactly the same name.
        const tour::ClaimCheck check = claims ? tour::checkClaims(*claims) : tour::ClaimCheck{};
        ok = ok && claims && check.ok();
        failures += ok ? 0 : 1;
        std::cout << (ok ? "ok    " : "FAIL  ") << what << " -> " << path << "\n";
        // Prints one indented line under the step's result, and nothing for an empty list, so a
        // step with no remarks takes a single line.
        auto list = [](const char* head, const std::vector<std::string>& claims) {
            if (claims.empty()) return;
            std::cout << "      " << head;
            for (const auto& claim : claims)
                std::cout << " \"" << claim << "\"";
            std::cout << "\n";
        };
        if (!claims) std::cout << "      the step states nothing about its screen\n";
        list("not shown:", check.unmet);
        list("known defect, not shown yet:", check.knownUnmet);
        list("known defect now shown (drop its mark):", check.knownMet);
        std::cout << std::flush;
    };

    // Gives the launch a moment to put its first view on the window, because the next line decides
    // from that view which way the start goes.
    pump(0.2);
    // A start shows either the welcome pages or the splash. The first way takes three steps and
    // the second two, so the numbers of the later pictures differ by one between them.
    if (auto welcome = std::dynamic_pointer_cast<MWNewSplash40View>(viewWithTag(kMWNewSplash40ViewTag))) {
        shot("welcome-first-page", true, "welcome pages shown");
        auto scroll = welcome->scrollView();
        // The last page starts at the content's width less the visible width: four pages of 320
        // are 1280 wide, and 1280 - 320 = 960 puts the fourth page in view.
        scroll->setContentOffset({scroll->contentSize().width - scroll->bounds().size.width, 0});
        // Lays out after the jump and before the call below, whose arguments ask for the last
        // page's button before `shot` does its own layout.
        layoutAll();
        shot("welcome-last-page", welcome->doneButton() != nullptr, "welcome pages: last page");
        // The button is checked for null first; when it is missing or the tap fails, the wait in
        // the next line is skipped and the step fails at once.
        bool tapped = welcome->doneButton() && ui::TestDriver::tap(welcome->doneButton());
        bool gone = tapped && waitFor([] { return viewWithTag(kMWNewSplash40ViewTag) == nullptr; }, 3);
        shot("after-welcome", gone, "welcome pages closed");
    } else {
        shot("splash", viewWithTag(kMWSplashViewTag) != nullptr, "splash shown");
        // Nothing is tapped here: the splash leaves by itself, so the wait is much longer than the
        // 3 s given to the welcome pages after their button.
        bool gone = waitFor([] { return viewWithTag(kMWSplashViewTag) == nullptr; }, 12);
        shot("after-splash", gone, "splash removed");
    }
    // The page is looked for after the welcome pages or the splash are gone. When it is not on the
    // window, both of its steps are left out and the later numbers are lower by two.
    if (auto age = std::dynamic_pointer_cast<MWAgeConfirmView>(viewWithTag(kMWAgeConfirmViewTag))) {
        // The first start asks the child's birthday: the year wheel goes three years back (the "3-4" plan
        // of the sample catalogue, once the launch has fetched the plans), then the page is confirmed.
        waitFor([] { return !MWGetAgesAction::actionIsActive(); }, 10);
        shot("age-confirm", age->picker() != nullptr, "first start: the birthday page");
        if (auto picker = age->picker()) {
            auto wheel = picker->yearPicker();
            // The last row has the index size - 1, so size - 4 lies three rows above it: with 20
            // rows the last is 19 and the wanted one 16.
            const int row = static_cast<int>(wheel->data4Rows().size()) - 4;
            // The distance is the present offset less the wanted one. From offset 190 to a row at
            // 100 the finger moves 90 downwards, which takes the content back towards earlier
            // years.
            wheel->tableView()->drag(0, wheel->tableView()->contentOffset().y - wheel->offsetForRow(row));
            // The wheel needs time to come to rest on the row before the page is confirmed, as the
            // birthday is taken from where it stands.
            pump(1);
        }
        bool confirmed = ui::TestDriver::tap(age->viewWithTag(MWAgeConfirmView::kConfirmButtonTag));
        pump(0.3);
        // The tap alone proves little: the page must also have left the window and a birthday must
        // be stored. Checking the store catches a page that closes without keeping its value.
        confirmed = confirmed && !viewWithTag(kMWAgeConfirmViewTag) && MWTab2CommonMethods::storedBirthday();
        shot("age-confirmed", confirmed,
             "first start: birthday confirmed, age plan " +
                 std::to_string(MWDataManager::shareInstance()->getCurrentAgeID()));
        layoutAll();
    }
    auto tabs = MWHelper::tabBarController();
    // The order follows the tab indices, and the names become part of the step names under which
    // the claims are found, so the two must be changed together.
    const char* names[] = {"home", "category", "babyshow", "mypage"};
    // Without a tab bar these four steps still run and fail, which makes the fault visible; the
    // later blocks that need the tab bar are then skipped.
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
    // The loop ended on tab 3. The story below is to be started from the home tab.
    if (tabs) {
        tabs->switchTab(0);
        pump(0.2);
    }
    if (tabs) {
        // A story from the sample catalogue plays for a few seconds on the playing page; then the page
        // slides away and the tab bar's playing button shows its moving bars.
        auto played = CommandMode::playStories({1001, 1002});
        // The reply tells that the stories were accepted; the sound starts later, so the state is
        // waited for. If the stories were refused, the 10 s wait is skipped.
        bool playing = played.ok && waitFor(
                                        [] {
                                            return MWStoryPlayerAction::sharedPlayer()->state() ==
                                                   MWStoryPlayerAction::StatePlaying;
                                        },
                                        10);
        pump(3);
        // The state can say playing while the sound does not move on, so after three seconds of
        // pumping more than one second must have been played. The margin leaves room for a slow
        // start.
        playing = playing && MWStoryPlayerAction::sharedPlayer()->playedTime() > 1;
        // The line printed for the step carries the player's description, or the reason for the
        // refusal when the stories could not be played.
        shot("playing-page", playing,
             "a story plays: " + (played.ok ? CommandMode::describePlayer() : "failed: " + played.reason));
        MWPlayerHelper::closePlayingView();
        pump(1);
        // The button is looked at after the page has slid away and before the pause, since its
        // bars move while the story plays.
        auto button = tabs->itemsView() ? tabs->itemsView()->playingButton() : nullptr;
        bool animating = button && button->melodyView() && button->melodyView()->isAnimating();
        shot("tab-playing-button", animating, "the tab bar's playing button animates while the story plays");
        MWPlayerHelper::pause();
        pump(0.5);
    }
    if (tabs) {
        // The library: a story downloaded into "my stories", a custom list holding it, the downloading
        // queue. Each screen is pushed on the My tab as its entries push them.
        tabs->switchTab(3);
        pump(0.3);
        // A new command mode serves this block, and what its commands print goes into a stream
        // that is not read. The steps judge by the reply's `ok` and by the state of the screen.
        // The blocks below follow the same pattern.
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        // Taken after the switch to tab 3, because it is the selected tab's stack; taken earlier
        // it would be the home tab's, and `top` would look at the wrong screen.
        auto nav = MWHelper::selectedNavigationController();
        auto top = [nav] { return nav ? nav->topViewController() : nullptr; };
        // Gives 0 when the top screen is not one of the story lists, so a wrong screen fails the
        // comparison with 1 instead of being read as a list.
        auto rows = [&] {
            auto screen = std::dynamic_pointer_cast<MWMyStoryBaseController>(top());
            return screen ? screen->items().size() : 0u;
        };
        auto downloaded = CommandMode::downloadStories({1001});
        // downloadStories answers before the files are there. The local list is opened once the
        // story is stored, for otherwise it could still be empty when its rows are counted.
        bool local = downloaded.ok && waitFor([] { return MWLocalStoryHandler::hasStoryInLocal(1001); }, 20);
        // The comma pumps first and then yields the comparison. As it stands behind &&, the half
        // second is spent only if the command succeeded. The same form is used in many conditions
        // below.
        bool shown = local && run("open local") && (pump(0.5), rows() == 1);
        shot("my-stories-local", shown, "my stories: the downloaded story is on the local list");
        if (nav) nav->popToRootViewController(false);

        // The order is the one a user follows: open the lists, tap the row that brings up the
        // dialog, type, save. A link is tried when the one before it worked, so text is not typed
        // into a dialog that did not open. The last link asks the store for the new folder, not
        // the screen.
        bool listMade = run("open lists") && run("row 1 0") && (pump(0.5), run("type 睡前故事")) &&
                        run("tap 保存") &&
                        waitFor([] { return MWLocalStoryHandler::FolderByName("睡前故事") != nullptr; }, 5);
        pump(0.5);
        shot("custom-lists", listMade, "my stories: a custom list made through its dialog");
        // Tapping the list's name in the chooser puts the story into it. The folder is looked up
        // again in each poll and asked for the story, so the step passes on what is stored.
        bool added = listMade && run("open chooser 1001") && (pump(0.3), run("tap 睡前故事")) &&
                     waitFor(
                         [] {
                             auto folder = MWLocalStoryHandler::FolderByName("睡前故事");
                             return folder && MWLocalStoryHandler::hasStory(1001, folder);
                         },
                         5);
        // One row is expected because the list was made a moment ago and one story was added to
        // it.
        bool listShown = added && run("open list 睡前故事") && (pump(0.5), rows() == 1);
        shot("custom-list", listShown, "my stories: the custom list holds the chosen story");
        if (nav) nav->popToRootViewController(false);

        // The story is paused as soon as it is queued, so that the queue shows it; "全部开始" resumes it.
        bool queued = CommandMode::downloadStories({1002}).ok;
        MWDownLoadManager::sharedInstance()->pauseAll();
        // The row count would also hold for another story list with one entry, so the type of the
        // top screen is checked as well.
        bool queueShown = queued && run("open downloading") && (pump(0.3), rows() == 1) &&
                          std::dynamic_pointer_cast<MWDownloadingController>(top()) != nullptr;
        shot("downloading", queueShown, "my stories: the downloading queue with a paused story");
        bool resumed = queueShown && run("tap 全部开始") &&
                       waitFor([] { return MWLocalStoryHandler::hasStoryInLocal(1002); }, 20);
        shot("downloading-done", resumed, "my stories: \"全部开始\" resumes it and it is downloaded");
        // Waits whatever the step's result was: at once when the story is stored, otherwise up to
        // 20 s more, so that a slow download has a chance to end before the page is left.
        waitFor([] { return MWLocalStoryHandler::hasStoryInLocal(1002); }, 20);
        if (nav) nav->popToRootViewController(false);
        tabs->switchTab(0);
        pump(0.2);
    }
    if (tabs) {
        // The courses of the sample home entry: the list, an audio course playing on its page, and a video
        // course handed to the video player.
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        auto nav = MWHelper::selectedNavigationController();
        auto top = [nav] { return nav ? nav->topViewController() : nullptr; };
        bool listed =
            run("open courses 301") && waitFor([] { return CommandMode::isCourseLoaded(7014); }, 10);
        pump(0.3);
        shot("courses", listed, "courses: the course list of a home entry");
        // The command's reply is dropped on purpose: after the comma the top screen is read, and
        // the cast decides. If the command failed, the course list is still on top, the cast gives
        // null and the step fails.
        auto audio = std::dynamic_pointer_cast<MWEducationPlayController>((run("open course 7014"), top()));
        if (audio) audio->playRecord();
        bool playing = audio && waitFor(
                                    [&] {
                                        // The page's player is fetched anew in each poll and
                                        // tested for null, as it need not exist yet when the
                                        // waiting begins.
                                        auto player = audio->larkPlayer();
                                        return player && player->state() == MWStoryPlayerAction::StatePlaying;
                                    },
                                    10);
        pump(1);
        shot("course-audio", playing, "courses: an audio course plays on its page");
        // Stopped before the page is popped, so that the audio course does not go on sounding
        // under the video course opened next.
        if (audio) audio->stopLarkPlayer();
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
        // The pair with `true` only puts a second of pumping into the chain without changing its
        // outcome. Then two things must hold: the course's page is on top, and the shared deck is
        // in its education mode, which tells this video from an ordinary one.
        bool video = run("open course 7110") && (pump(1), true) &&
                     std::dynamic_pointer_cast<MWEducationNewInfoController>(top()) != nullptr &&
                     ClipDeck::shared()->isEducation();
        shot("course-video", video, "courses: a video course is handed to the video player");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
    }
    if (tabs) {
        // The age chooser over the tab bar: the stored plans with the current one marked; a row makes its
        // plan the current age and closes the chooser.
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        tabs->switchTab(1);
        pump(0.3);
        // The chooser is presented by the tab bar controller and not pushed on a tab, so the
        // presented controller tells whether it is open here and whether it has closed after the
        // choice.
        bool listed = run("open agechooser") && (pump(0.6), tabs->presentedViewController() != nullptr);
        shot("age-chooser", listed, "the age chooser lists the stored age plans");
        // The chooser must have closed and the data manager must report plan 3. The category steps
        // below load for this age, so a failure here can show up there as well.
        bool chosen = listed && run("row 0 2") && (pump(0.6), tabs->presentedViewController() == nullptr) &&
                      MWDataManager::shareInstance()->getCurrentAgeID() == 3;
        shot("age-chosen", chosen, "the age chooser: \"5-6\" chosen, the chooser closed");
        bool page = run("open birthday") && (pump(0.3), viewWithTag(kMWAgeConfirmViewTag) != nullptr);
        shot("birthday-page", page, "the birthday page opened again (as the account's age page shows it)");
        // The page is taken off by hand and not confirmed: the plan chosen just before stays the
        // current one, and the page does not cover the steps that follow.
        if (auto again = viewWithTag(kMWAgeConfirmViewTag)) again->removeFromSuperview();
        tabs->switchTab(0);
    }
    if (tabs) {
        // The category tab: the grid of the chosen age's categories, then one category with its strip of
        // recommended stories and its albums.
        tabs->switchTab(1);
        CommandMode mode;
        std::ostringstream ignored;
        auto nav = MWHelper::selectedNavigationController();
        auto grid = nav ? std::dynamic_pointer_cast<MWStoryCategoryViewController>(nav->topViewController())
                        : nullptr;
        // Both conditions are needed: right after the switch the array can be empty with no
        // request begun, and during a reload it can hold the tiles of the age before.
        bool shown =
            grid && waitFor([&] { return !grid->currentAction() && !grid->itemArray().empty(); }, 10);
        pump(0.5);
        shot("category-tab", shown, "category tab: the chosen age's categories as coloured tiles");
        std::shared_ptr<MWStoryBookViewController> category;
        // The guard also protects the call to front(), which must not be made on an empty array.
        if (shown) {
            auto first = grid->itemArray().front().as<MWCategoryData>();
            // The category's id is taken from the first tile and not written down here, since the
            // tiles depend on the chosen age. `nav` needs no test inside, because `grid` was
            // reached through it.
            if (first && mode.execute("open category " + std::to_string(first->categoryID), ignored).ok) {
                category = std::dynamic_pointer_cast<MWStoryBookViewController>(nav->topViewController());
            }
        }
        // When no category was opened this is false without waiting, and the step still takes its
        // picture, which shows where the tour stood.
        bool albums =
            category &&
            waitFor([&] { return !category->currentAction() && !category->itemArray().empty(); }, 10);
        pump(0.5);
        shot("category", albums, "category: recommended stories above the category's albums");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
    }
    if (tabs) {
        // An album of the story library on the category tab: its first page under the album picture, then
        // a story started from the album playing on the playing page.
        tabs->switchTab(1);
        pump(0.3);
        CommandMode mode;
        std::ostringstream ignored;
        auto nav = MWHelper::selectedNavigationController();
        // Looks at the top screen on each call: the album's controller is pushed by the command
        // below, so it cannot be fetched beforehand.
        auto album = [nav] {
            return nav ? std::dynamic_pointer_cast<MWOneBookStorysController>(nav->topViewController())
                       : nullptr;
        };
        bool listed = mode.execute("open album 20011", ignored).ok &&
                      waitFor(
                          [&] {
                              auto a = album();
                              // The request must be over and the page must hold exactly 99
                              // stories; a shorter answer runs into the time limit and fails the
                              // step.
                              return a && !a->currentAction() && a->itemArray().size() == 99;
                          },
                          10);
        pump(0.5);
        shot("album", listed, "album: the first page of an album's stories under its picture");
        // Zero means that no story was chosen. startsPlaying is then not called, and the step
        // fails without a wait of 10 s.
        int64_t chosen = 0;
        if (auto a = album(); listed && a) {
            // The id is read before the row is tapped, from the same index 2, so the player is
            // compared with the story that this row stood for. Index 2 is in range because
            // `listed` promises 99 entries.
            chosen = a->itemArray().at(2).as<MWAStory>()->storyID();
            ui::TestDriver::selectRow(a->tableView(), ui::IndexPath{0, 2});
        }
        bool playing = chosen != 0 && startsPlaying(chosen);
        pump(1);
        shot("album-playing", playing, "album: a story started from the album plays");
        closeAndPausePlayer();
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
    }
    if (tabs) {
        // The home tab: the home page's entries under the banner carousel, then a banner's link and a
        // deep link opened through the router.
        tabs->switchTab(0);
        auto nav = MWHelper::selectedNavigationController();
        // The stack is popped first so that the home page is what the screen shows; the page
        // itself is then the first controller of the stack.
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
        auto home =
            nav ? std::dynamic_pointer_cast<MWHomeController>(nav->viewControllers().front()) : nullptr;
        // Rows and banner buttons are both waited for, because the next step taps a button by its
        // index.
        bool entries = home && waitFor(
                                   [&] {
                                       return home->tableView() &&
                                              home->tableView()->numberOfRowsInSection(0) > 0 &&
                                              !home->bannerController()->pageButtons().empty();
                                   },
                                   10);
        pump(1);
        shot("home-entries", entries, "home: the entries of the home page under the banner carousel");
        // The banner whose link names an in-app page: its page is scrolled into view and tapped.
        bool banner = false;
        if (entries) {
            // `home` is not null here, since `entries` is true only if it was found.
            auto carousel = home->bannerController();
            const auto& shown = carousel->dataArray();
            // Goes through the banners until one has opened its page. Those with another kind of
            // link are passed over, and after a failed tap the next fitting banner is tried.
            for (size_t i = 0; i < shown.size() && !banner; ++i) {
                if (!shown[i]->openURL.starts_with("webview:")) continue;
                // A page of the carousel is 320 wide, so the banner with index 2 is brought into
                // view by the offset 640. The button with the same index belongs to it.
                carousel->scrollView()->setContentOffset({320.0 * static_cast<double>(i), 0});
                // The tap goes to where the button lies on the screen, so the new offset has to be
                // laid out first.
                layoutAll();
                // Two controllers mean the home page and one page above it; the stack was popped
                // to its root before, so the second one comes from this tap.
                banner = ui::TestDriver::tap(carousel->pageButtons()[i]) &&
                         (pump(0.6), nav->viewControllers().size() == 2);
            }
        }
        shot("home-banner-link", banner, "home: a tapped banner opens its in-app page through the router");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
        CommandMode mode;
        std::ostringstream ignored;
        // A refusal has two halves: the reply must fail, and the stack must still hold the home
        // page alone, so nothing was opened on the way to the error.
        bool refused = !mode.execute("link self://mainlist/abc/Bad/newstory", ignored).ok && nav &&
                       nav->viewControllers().size() == 1;
        // The web link names the local content server: the in-app browser loads it (an address it cannot
        // reach would leave its load-error alert over the following steps).
        const std::string webLink =
            "link webview://http://" + core::Config::shared().string("host.json") + "/tour";
        // `refused` stands first for a second reason: it includes the test of `nav`, which is used
        // here without another one.
        bool linked = refused && mode.execute(webLink, ignored).ok && nav->viewControllers().size() == 2;
        shot("home-deep-link", linked, "home: a malformed link is refused, a web link opens its page");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
    }
    if (tabs) {
        // Discovery on the home tab: the newest albums by day, a search with a query typed, a rank list with
        // a story started from it, and a collection's stories.
        tabs->switchTab(0);
        auto nav = MWHelper::selectedNavigationController();
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
        CommandMode mode;
        std::ostringstream ignored;
        // The newest albums, the rank list and the collection share this base class, so one
        // function can wait for the three of them.
        auto list = [nav] {
            return nav ? std::dynamic_pointer_cast<MWBaseActionViewController>(nav->topViewController())
                       : nullptr;
        };
        // Asks for at least `count` items and for the request to be over. The top screen is
        // fetched in each poll, and a screen of another type counts as not loaded.
        auto loaded = [&](size_t count) {
            return waitFor(
                [&] {
                    auto l = list();
                    return l && !l->currentAction() && l->receivedItems().size() >= count;
                },
                10);
        };
        auto back = [nav] {
            if (nav) nav->popToRootViewController(false);
            pump(0.3);
        };
        bool newest = nav && mode.execute("open newest", ignored).ok && loaded(99);
        pump(0.5);
        shot("discover-newest", newest, "discovery: the newest albums grouped by the day of their update");
        back();
        // The stories found belong to a result controller inside the search page, so `loaded`,
        // which looks at the top screen itself, cannot be used. `nav` is tested before the wait
        // and may be used freely inside it.
        bool searched = nav && mode.execute("open search story", ignored).ok &&
                        waitFor(
                            [nav] {
                                auto s =
                                    std::dynamic_pointer_cast<MWSearchController>(nav->topViewController());
                                auto r = s ? s->resultController() : nullptr;
                                return r && !r->currentAction() && !r->receivedItems().empty();
                            },
                            10);
        pump(0.5);
        shot("discover-search", searched, "discovery: the stories found for a typed query");
        back();
        bool ranked = nav && mode.execute("open rank", ignored).ok && loaded(99);
        pump(0.5);
        shot("discover-rank", ranked, "discovery: the week's rank list, numbered");
        int64_t chosen = 0;
        // As with the album, the id is read before the tap. The screen is fetched again because
        // `loaded` keeps no hold of it, and `ranked` makes sure that index 0 exists.
        if (auto l = list(); ranked && l) {
            chosen = l->itemArray().at(0).as<MWAStory>()->storyID();
            ui::TestDriver::selectRow(l->tableView(), ui::IndexPath{0, 0});
        }
        bool playing = chosen != 0 && startsPlaying(chosen);
        pump(1);
        shot("discover-rank-playing", playing, "discovery: a story started from the rank list plays");
        // The playing page is closed before the list under it is popped, so the next command
        // starts from the plain home page with the sound paused.
        closeAndPausePlayer();
        back();
        bool collection = nav && mode.execute("open collection 4001", ignored).ok && loaded(99);
        pump(0.5);
        shot("discover-collection", collection, "discovery: the stories of a collection under its picture");
        back();
    }
    if (tabs) {
        // The normal playing screen while a story with lyrics plays: its lyrics page following the story,
        // then the playlist page.
        tabs->switchTab(0);
        pump(0.3);
        // Set before the stories start, because the lyrics, picture and playlist pages asked for
        // below belong to the normal screen and another mode could be stored.
        MWUserDefaults::setCurrentPlayingModeNormal(true);
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        auto played = CommandMode::playStories({1001, 1002, 1003, 1004});
        bool playing = played.ok && waitFor(
                                        [] {
                                            return MWStoryPlayerAction::sharedPlayer()->state() ==
                                                   MWStoryPlayerAction::StatePlaying;
                                        },
                                        10);
        // Besides letting the story play, the two seconds give its record time to arrive, which
        // the next lines examine.
        pump(2);
        // Story 1001 has a lyric file on the server; its lyrics page exists once the story's record
        // carries the lyric address.
        auto story = MWStoryPlayerAction::sharedPlayer()->currentStory();
        // A missing address and an empty one are treated alike: value_or turns the first into the
        // second, and neither gives a lyrics page.
        const bool withLyrics = story && !story->lrcShowAddress().value_or("").empty();
        // One of the two branches takes one picture, so the step numbers stay the same either way.
        // The step names differ, and with them the claims that are checked.
        if (withLyrics) {
            bool lyrics = playing && run("playing page lyrics");
            pump(0.5);
            shot("playing-lyrics", lyrics, "the playing screen's lyrics page while story 1001 plays");
        } else {
            bool picture = playing && run("playing page picture");
            pump(0.5);
            shot("playing-picture", picture,
                 "the playing screen's picture page (the server sent story 1001 without a lyric address)");
        }
        bool playlist = playing && run("playing page playlist");
        pump(0.5);
        shot("playing-playlist", playlist, "the playing screen's playlist page");
        // Tidies up before closing: the player is left on its picture page and not on the
        // playlist. The reply is not needed.
        run("playing page picture");
        pump(0.5);
        closeAndPausePlayer();
    }
    if (tabs) {
        // The radio: the home tab's radio entry opens the live radio, which starts the stream on the first
        // visit and shows the programme on air; its "更多电台" button presents the radio list.
        tabs->switchTab(0);
        pump(0.3);
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        bool opened = run("open radio");
        pump(0.5);
        shot("radio", opened, "the live radio opened from the home entry");
        // May be null when the radio did not open, which is why the wait, the list and the closing
        // below test it.
        auto radio = MWRadioManager::shareInstance()->existingController();
        // Both must hold at the same time: the programme on air is known and the stream really
        // plays. Either can come before the other, so neither stands for both.
        bool onAir = opened && radio &&
                     waitFor(
                         [radio] {
                             return radio->getCurrentColumn() != nullptr &&
                                    radio->getRadioPlayState() == MWStreamingRadioController::RadioPlaying;
                         },
                         15);
        pump(1);
        shot("radio-on-air", onAir, "the live radio plays the programme on air");
        bool listed =
            onAir && run("open radiolist") &&
            waitFor(
                [radio] {
                    // The list is presented by the radio page inside a navigation controller of
                    // its own, so the way leads from the presented controller to its top screen.
                    // Any other screen there gives null and the wait goes on.
                    auto nav = radio->presentedViewController();
                    auto shown = nav ? std::dynamic_pointer_cast<ui::NavigationController>(nav) : nullptr;
                    auto list = shown
                                    ? std::dynamic_pointer_cast<MWRadioController>(shown->topViewController())
                                    : nullptr;
                    return list && !list->currentAction() && !list->receivedItems().empty();
                },
                10);
        pump(0.5);
        shot("radio-list", listed, "the radio list: the live radio above the story-list radios");
        // Done whether or not the steps passed: the list is dismissed, then the stream is stopped,
        // so that the radio does not sound under the steps that follow.
        if (radio) {
            radio->dismissViewController(false);
            radio->stopMoviePlayerController();
        }
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
        pump(0.3);
    }
    {
        // The video player: a video from the server plays full screen for a few seconds; the player's view
        // (with its picture) and the full-screen screen with the controls shown are saved.
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        const std::string base = "http://" + core::Config::shared().string("host.story");
        bool started = run("video url " + base + "/video/clips/pattern-c.mp4 视频故事");
        auto deck = ClipDeck::shared();
        // Waits for the deck to play and not for the command's reply, since the video has to be
        // fetched from the server first.
        bool playing = started && deck && waitFor([deck] { return deck->isPlaying(); }, 10);
        pump(2);
        auto view = deck ? deck->videoPlayerView() : nullptr;
        {
            // `shot` is not used because the picture is drawn from the player's view and not from
            // the screen. The step gets its number and its claims, but no view dump and no audit.
            std::string path = dir + "/" + (step < 10 ? "0" : "") + std::to_string(step) + "-video-view.png";
            ++step;
            bool saved = view && ui::Renderer::writePng(*view, path).ok();
            bool ok = playing && saved && tour::checkClaims(*tour::claimsOf("video-view")).ok();
            failures += ok ? 0 : 1;
            std::cout << (ok ? "ok    " : "FAIL  ")
                      << "video: the player's view while a video story plays -> " << path << "\n"
                      << std::flush;
        }
        bool controls = playing && run("video controls show");
        pump(0.5);
        // `deck` is read without a test because `controls` can be true only after `playing`, which
        // includes it.
        shot("video-controls", controls && deck->isFullScreen(),
             "video: full screen with the controls shown");
        // Sent whatever happened before, so that the full-screen player does not lie over the
        // account's pages.
        run("video quit");
        pump(1);
    }
    {
        // The account: the provider's sign-in page, then a whole sign-in through the content server.
        CommandMode mode;
        std::ostringstream ignored;
        auto manager = GWSignUpManager::sharedInstance();
        bool page =
            mode.execute("open signin", ignored).ok &&
            waitFor([manager] { return manager->page() && !manager->page()->pageTitle().empty(); }, 10);
        pump(0.5);
        shot("signin-page", page, "the provider's sign-in page");
        // Closed again before the submitting command, so that the whole sign-in starts from the
        // beginning and not on top of an open page.
        manager->closePage();
        pump(0.5);
        // From here on a user is signed in, which the My tab, the own baby-show page and the
        // message centre below count on.
        bool signedIn = mode.execute("open signin submit", ignored).ok;
        pump(0.5);
        shot("signed-in", signedIn, "signed in through the content server");
    }
    {
        // The My tab signed in, then the signed-in user's baby-show page on it.
        CommandMode mode;
        std::ostringstream ignored;
        bool my = mode.execute("open my", ignored).ok;
        pump(1);
        shot("my-tab", my, "the My tab, signed in");
        bool babyshow = mode.execute("open babyshow", ignored).ok;
        pump(2);
        shot("my-babyshow", babyshow, "the signed-in user's baby-show page");
        mode.execute("back", ignored);
        pump(0.5);
    }
    {
        // Weibo: a story shared to Sina Weibo against the content server: the sign-in page, the compose
        // form after approving, and the result once sent.
        CommandMode mode;
        // Here the printed text is kept and searched, because it names the stage that the sharing
        // has reached, while `ok` says merely that the command worked.
        std::ostringstream said;
        bool page =
            mode.execute("share sina 1001", said).ok && said.str().find("sign-in page") != std::string::npos;
        shot("weibo-signin", page, "Sina Weibo: the sign-in page");
        // Emptied before the next command: text from an earlier stage would otherwise still be
        // found, and a later search could succeed on it.
        said.str("");
        bool form = page && mode.execute("share approve", said).ok &&
                    said.str().find("compose form") != std::string::npos;
        shot("weibo-compose", form, "Sina Weibo: the compose form with the story's text");
        said.str("");
        bool sent =
            form && mode.execute("share send", said).ok && said.str().find("Saved!") != std::string::npos;
        shot("weibo-sent", sent, "Sina Weibo: the story posted (\"Saved!\")");
        pump(2);
    }
    {
        // Recording: a few seconds of a synthesised voice, a music from the server's list under it, the
        // recording saved as "小红帽" and played on its local record play page.
        media::AudioRecorder::setDefaultInputSource(std::make_shared<media::ToneInputSource>(330.0, 0.4));
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        // From here on a step is tried when the one before it worked, since there is nothing to
        // confirm, mix or save without a recording. One early failure therefore shows as several
        // failed steps.
        bool recording = run("open record") && (pump(0.3), run("record start"));
        // This time goes into the recording and sets its length, so a shorter pump leaves less to
        // play in the steps below.
        pump(3.2);
        shot("record-recording", recording, "recording: the stars light up while the child speaks");
        bool confirm = recording && run("record stop");
        pump(0.8);
        shot("record-confirm", confirm, "recording: the confirm screen plays the recording");
        bool music = confirm && run("record music 1");
        pump(0.5);
        shot("record-music", music, "recording: a background music chosen and mixed under the recording");
        bool saved = music && run("record save 小红帽");
        pump(0.5);
        // Opened by the name it was saved under, which proves that the recording can be found
        // again. The contest popup further down opens the same one.
        bool page = saved && run("open recordplay 小红帽");
        pump(1);
        shot("record-local-play", page, "recording: saved as 小红帽 and played on its local play page");
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
        pump(0.3);
    }
    {
        // Uploads: the newest recording in the home goes to the content server; the states are logged
        // here and shown by the recordings page's step.
        CommandMode mode;
        std::ostringstream ignored;
        auto records = CDRecord::getOrderedByCreateTime();
        // An empty home, or a newest recording without a name, is reported as ok and not counted
        // as a failure, because there is nothing that could be sent.
        if (records.empty() || !records.front()->display_name()) {
            std::cout << "ok    upload: no recording in the home to upload\n" << std::flush;
        } else {
            auto record = records.front();
            bool queued = mode.execute("upload " + *record->display_name(), ignored).ok;
            // The record taken from the list is the object that is polled, so the wait ends when
            // the upload marks this very object as done.
            bool uploaded =
                queued && waitFor([record] { return record->uploadState() == CDRecord::kUploadDone; }, 15);
            // A failure counts towards the result, but the block has no picture and does not raise
            // `step`, so the number of steps printed at the end leaves it out.
            failures += uploaded ? 0 : 1;
            std::cout << (uploaded ? "ok    " : "FAIL  ")
                      << "upload: the newest recording, then the recordings:\n"
                      << describeRecordings() << std::flush;
        }
    }
    {
        // Settings: the root; the everyday list with "仅Wifi网络下载故事" switched on (its switch shows on
        // and the setting is stored); the about page, the feedback page and the recommended apps.
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        bool root = run("open settings");
        pump(0.5);
        // A successful reply is not enough here: the heading must also be found among the views on
        // the screen. The other settings pages are checked in the same way.
        shot("settings", root && ui::TestDriver::findView("功能开关"), "settings: the root");
        bool list = run("tap 常用设置");
        pump(0.5);
        // The setting as it was before is kept, so that the tour can switch it off again if it was
        // off and leave it alone if it was on.
        const bool before = MWUserDefaults::boolForKey("DownloadWifiOnly");
        // The command's reply and the stored value are both asked, so a switch that moves without
        // storing anything fails the step.
        bool switched = list && run("setting wifionly on") && MWUserDefaults::boolForKey("DownloadWifiOnly");
        pump(0.3);
        shot("settings-wifi-only", switched, "settings: Wi-Fi-only downloads switched on");
        if (!before) run("setting wifionly off");
        bool about = run("open about");
        pump(0.5);
        shot("settings-about", about && ui::TestDriver::findView("关于"), "settings: the about page");
        bool feedback = run("open feedback");
        pump(0.5);
        shot("settings-feedback", feedback && ui::TestDriver::findView("意见反馈"),
             "settings: the feedback page");
        bool apps = run("open apps");
        pump(1.0);
        shot("settings-apps", apps && ui::TestDriver::findView("Picture books"),
             "settings: the recommended apps from the server");
    }
    {
        // The message centre: one poll brings the signed-in user's new messages into the cache, the page
        // lists them; then the comments of the sample recording.
        CommandMode mode;
        std::ostringstream ignored;
        auto poller = MWMessageCenterManage::initMessageManage();
        // Starts one poll by hand, so the step need not wait for the time when the poller would
        // ask by itself.
        poller->getCenterMessage();
        bool polled = waitFor(
            [poller] { return poller->messageAction() && poller->messageAction()->service() == nullptr; },
            10);
        // The page reads the cache that the poll fills, so it is opened afterwards; opened earlier
        // it could still be without the new messages.
        bool opened = polled && mode.execute("open messages", ignored).ok;
        pump(0.5);
        shot("message-centre", opened, "the message centre with the polled messages");
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
        bool comments = mode.execute("open comments 7001", ignored).ok;
        comments = comments && waitFor(
                                   [] {
                                       auto nav = MWHelper::selectedNavigationController();
                                       auto page = nav ? std::dynamic_pointer_cast<MWCommentController>(
                                                             nav->topViewController())
                                                       : nullptr;
                                       // An empty list is what the page has while it loads, so
                                       // both conditions are asked: the loading is over and there
                                       // is something to show.
                                       return page && !page->isLoading() && !page->comments().empty();
                                   },
                                   10);
        pump(0.5);
        shot("comment-list", comments, "a recording's comments");
    }
    {
        // The recordings page: every recording with its state after the upload.
        CommandMode mode;
        std::ostringstream ignored;
        bool page = mode.execute("open recordings", ignored).ok;
        pump(0.5);
        shot("recordings-page", page, "recordings page: each recording with its upload state");
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
    }
    {
        // The contest list: every contest of the server as a banner with its introduction.
        CommandMode mode;
        std::ostringstream ignored;
        bool opened = mode.execute("open contests", ignored).ok;
        auto nav = MWHelper::selectedNavigationController();
        auto contests =
            nav ? std::dynamic_pointer_cast<MWMatchViewController>(nav->topViewController()) : nullptr;
        // The list view is tested for null before its contests are counted, since it need not
        // exist at the first poll. Contests from the cache and from the server are equally good
        // here.
        bool shown =
            opened && contests &&
            waitFor([contests] { return contests->listView() && !contests->listView()->matches().empty(); },
                    10);
        pump(0.5);
        shot("contests", shown, "the contest list: running, ended and upcoming contests");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
    }
    {
        // The companion playing screen: a story plays beside a built-in suit's scene (the help picture of
        // the first showing is tapped away), the suit picker, suit 3 after the clouds, then back to the
        // normal playing screen and the page slides away.
        CommandMode mode;
        std::ostringstream ignored;
        auto run = [&](const std::string& line) { return mode.execute(line, ignored).ok; };
        // The story is started first, because the companion screen is a form of the playing page
        // and needs something that plays.
        bool opened = run("play 1001 1002") && run("open companion");
        // The playing page holds the current screen as its inner controller. The cast gives null
        // when that is the normal one, and then the step fails.
        auto pc = MWPlayerHelper::sharedPlayingController();
        auto companion =
            pc ? std::dynamic_pointer_cast<MWZiruDaziPlayingViewController>(pc->subPlayingController())
               : nullptr;
        // The help picture is there at the first showing and may be missing in a home used before,
        // so its absence is no error.
        if (companion && companion->helpImageView()) {
            ui::TestDriver::tap(companion->helpImageView());
        }
        pump(1.2);
        shot("companion-playing", opened && companion, "companion: the playing screen with a built-in suit");
        bool picker = opened && run("companion picker");
        pump(0.3);
        shot("companion-picker", picker, "companion: the suit picker");
        bool switched = picker && run("companion suit 3");
        // The suit is judged by the stored id and not by the command alone, so a change that shows
        // but is not kept fails.
        shot("companion-suit-3", switched && MWUserDefaults::currentSuitID() == 3,
             "companion: background suit 3 after the clouds");
        // Depends on `opened` and not on the suit steps, so the normal mode is brought back even
        // when the picker or the change of suit failed.
        bool normal = opened && run("companion normal");
        closeAndPausePlayer();
        shot("companion-back-to-normal", normal && MWUserDefaults::isCurrentPlayingModeNormal(),
             "companion: back to the normal playing screen, page closed");
    }
    {
        // The baby-show tab with its rank classes, then a class's rank list as a tower of entries.
        CommandMode mode;
        std::ostringstream ignored;
        bool opened = mode.execute("open babyshowtab", ignored).ok;
        auto nav = MWHelper::selectedNavigationController();
        auto tab =
            nav ? std::dynamic_pointer_cast<MWBabyShowViewController>(nav->topViewController()) : nullptr;
        // The classes must have arrived and the waiting display must be gone, or the picture would
        // show the rank classes under it.
        bool shown =
            opened && tab && waitFor([tab] { return !tab->classes().empty() && !tab->isWaiting(); }, 10);
        pump(0.5);
        shot("babyshow-tab", shown, "the baby-show tab: rank classes with their first entries");
        // Opened while the tab's own page is on the stack; `nav` still names this stack, so its
        // top is now expected to be the rank list.
        bool listed = mode.execute("open ranklist 2", ignored).ok;
        auto rankList =
            nav ? std::dynamic_pointer_cast<MWRankListController>(nav->topViewController()) : nullptr;
        listed =
            listed && rankList &&
            waitFor([rankList] { return !rankList->isRequesting() && !rankList->entries().empty(); }, 10);
        pump(0.5);
        shot("rank-list", listed, "a rank list: the hottest class as a tower");
        if (nav) nav->popToRootViewController(false);
        bool zoneOpened = mode.execute("open activities", ignored).ok;
        auto zone =
            nav ? std::dynamic_pointer_cast<MWActivityZoneController>(nav->topViewController()) : nullptr;
        zoneOpened = zoneOpened && zone && waitFor([zone] { return !zone->itemArray().empty(); }, 10);
        pump(0.5);
        shot("activity-zone", zoneOpened, "the activity zone: the server's current activities");
        if (nav) nav->popToRootViewController(false);
        if (auto tabs = MWHelper::tabBarController()) tabs->switchTab(0);
    }
    {
        // The own baby-show page with its works, then the profile form's region sheet with its columns.
        CommandMode mode;
        std::ostringstream ignored;
        bool myshow = mode.execute("open myshow", ignored).ok;
        auto nav = MWHelper::selectedNavigationController();
        auto page =
            nav ? std::dynamic_pointer_cast<MWMyHomePageController>(nav->topViewController()) : nullptr;
        // The page is ready when none of its requests is left open. The number of works is not
        // tested here, so what the picture shows is left to the claims.
        bool listed = myshow && page && waitFor([page] { return !page->hasPageAction(); }, 10);
        pump(1);
        shot("my-show-page", listed, "my baby-show page: the own works, their totals and the invitation row");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
        bool opened = mode.execute("open profile", ignored).ok;
        pump(0.5);
        auto form =
            nav ? std::dynamic_pointer_cast<MWLoginUserModifyController>(nav->topViewController()) : nullptr;
        // The sheet is asked for directly, without a tap, and is given half a second to come up
        // before the next step looks for it.
        if (form) form->showRegionSheet();
        pump(0.5);
        shot("profile-region-picker", opened && form && form->currentActionSheet(),
             "the profile form's region sheet: country, province and city columns");
        // Cancelled and not confirmed, so the user's region stays as it was and the sheet does not
        // cover the next screens.
        if (form) form->cancelledSelectRegion();
    }
    {
        // The recordings page's row menu and share panel for the newest recording (the share upload first).
        CommandMode mode;
        std::ostringstream ignored;
        auto records = CDRecord::getOrderedByCreateTime();
        // No recordings and a recording without a name both give an empty string, which makes
        // `opened` false. Unlike in the upload block above, the steps then fail.
        const std::string name = records.empty() ? "" : records.front()->display_name().value_or("");
        bool opened = !name.empty() && mode.execute("open recordings", ignored).ok;
        bool menu = opened && mode.execute("recordings menu " + name, ignored).ok;
        pump(0.5);
        shot("recordings-menu", menu, "recordings page: a recording's menu");
        auto nav = MWHelper::selectedNavigationController();
        // When another page is on top, the rename step is left out and the later pictures are
        // numbered one lower.
        if (auto page = nav ? std::dynamic_pointer_cast<MWPersonalViewController>(nav->topViewController())
                            : nullptr) {
            // The menu is taken away first, so that the dialog's picture shows the dialog over the
            // page and not over the menu.
            if (page->menuView()) page->menuView()->removeView();
            pump(0.5);
            // The rename dialog with the recording's own name typed: taken, so "完成" stays off.
            bool dialog = mode.execute("recordings type " + name + " " + name, ignored).ok;
            pump(0.5);
            shot("recordings-rename-dialog", dialog && page->renameAlert(),
                 "recordings page: the rename dialog tells that the typed name is taken");
            // The index -1 belongs to none of the buttons, so the dialog closes without a choice
            // and the recording keeps its name.
            if (auto alert = page->renameAlert()) alert->dismissWithClickedButtonIndex(-1, false);
        }
        pump(0.5);
        bool panel = opened && mode.execute("recordings share " + name, ignored).ok;
        pump(0.5);
        shot("recordings-share-panel", panel, "recordings page: the share panel after the share upload");
        // The panel is a shared object and not part of the page, so it is closed by itself;
        // popping the page would not be certain to remove it.
        MWShareView::sharedInstance()->dismiss();
        pump(0.5);
        if (nav) nav->popToRootViewController(false);
    }
    {
        // Joining: the open-contest popup over the local record page of "小红帽".
        CommandMode mode;
        std::ostringstream ignored;
        bool page = mode.execute("open recordplay 小红帽", ignored).ok;
        pump(0.5);
        // The popup lies over the page that is open, so it is asked for only after the recording's
        // page came up.
        bool popup = page && mode.execute("open contestpopup", ignored).ok;
        pump(0.3);
        shot("contest-popup", popup, "joining: the open contests over the local record page");
        if (auto window = MWHelper::window()) {
            // A copy of the list is walked through, because removeSelf takes views out of the
            // window while the loop is still running over them.
            const auto views = window->subviews();
            for (const auto& view : views) {
                if (auto shown = std::dynamic_pointer_cast<MWPopActivityListView>(view)) shown->removeSelf();
            }
        }
    }
    {
        // The online entry page: a contest entry playing with its author card, counters and comments; the
        // same after a praise; then the author's page opened from the card.
        CommandMode mode;
        std::ostringstream ignored;
        bool opened = mode.execute("open entry 101007", ignored).ok;
        pump(1.0);
        shot("entry-page", opened, "entry page: an entry playing, its author card, counters and comments");
        // The praise acts on the entry that is open, so it is sent only if the entry page came up.
        bool praised = opened && mode.execute("entry praise", ignored).ok;
        pump(1.2);
        shot("entry-praised", praised, "entry page: after a praise (the praise item done, one praise more)");
        bool author = mode.execute("open author 101007", ignored).ok;
        pump(0.5);
        shot("entry-author", author, "the author's page, opened from the entry page's author card");
    }
    {
        // The companion's scene screens after a suit download, and the riddle screen.
        CommandMode mode;
        std::ostringstream ignored;
        // Downloaded before the catalogue is opened, so that the new background is already there
        // when the page builds its list.
        bool downloaded = mode.execute("suits download 901", ignored).ok;
        bool opened = mode.execute("open scenes", ignored).ok;
        pump(1.0);
        shot("scene-update", downloaded && opened, "the scene catalogue with a downloaded background");
        bool managed = mode.execute("scenes manage", ignored).ok;
        pump(1.0);
        shot("scene-manager", managed, "the scene manager: the installed scenes");
        (void)mode.execute("scenes close", ignored);
        bool riddles = mode.execute("open riddles", ignored).ok;
        pump(1.0);
        shot("riddles", riddles, "the riddle screen: three picture answers");
        if (auto nav = MWHelper::selectedNavigationController()) nav->popToRootViewController(false);
        pump(0.3);
    }
    {
        // A running contest on its page (the hottest list, then the overall ranking tab) and the whole
        // detail page of its activity.
        CommandMode mode;
        std::ostringstream ignored;
        // The value "0" stands for no running contest. It stays when the cache holds no list or
        // when no contest in it is running at this time.
        std::string id = "0";
        // The contest list visited earlier leaves its contests in the cache, so this block depends
        // on that step having come first.
        if (auto list = BGVCacheHelper::getMatchList()) {
            auto running = MWMatchData::runningMatches(list->matchList, MWUtilityClass::nowTimeDouble());
            if (!running.empty()) id = std::to_string(running.front()->ID);
        }
        bool opened = mode.execute("open contest " + id, ignored).ok;
        auto nav = MWHelper::selectedNavigationController();
        auto page =
            nav ? std::dynamic_pointer_cast<MWMatchRankController>(nav->topViewController()) : nullptr;
        // The hottest list belongs to the page and is tested for null before the wait. The step is
        // ready when its request is no longer open.
        bool shown = opened && page && page->hotView() &&
                     waitFor([page] { return !page->hotView()->hasOutstandingRequest(); }, 10);
        pump(0.5);
        shot("contest-page", shown,
             "a running contest's page: tabs, the hottest entries and the join button");
        bool tab = shown && mode.execute("contest tab 2", ignored).ok;
        // `page` is certain here, since `tab` can be true only if `shown` was. The overall list
        // makes a request of its own, so it is waited for separately.
        tab = tab && waitFor([page] { return !page->totalView()->hasOutstandingRequest(); }, 10);
        pump(0.5);
        shot("contest-page-overall", tab, "the contest page's overall ranking tab");
        bool detail =
            mode.execute("open activity " + std::to_string(page ? page->businessData()->activityId : 0),
                         ignored)
                .ok;
        auto whole =
            nav ? std::dynamic_pointer_cast<MWOneActivityWholeDetailViewController>(nav->topViewController())
                : nullptr;
        detail = detail && whole && waitFor([whole] { return !whole->hasOutstandingRequest(); }, 10);
        pump(0.5);
        // A finished request can still have brought nothing, so the detail's data must be there
        // too. `whole` may be read because `detail` includes it.
        shot("contest-detail", detail && whole->detailData(),
             "the contest's detail page with its text and links");
        if (nav) nav->popToRootViewController(false);
        pump(0.3);
    }
    auto& app = ui::Application::shared();
    // The three calls follow the order in which an application leaves and returns: background,
    // foreground, active. They come one directly after the other, and the time for the screens to
    // react follows them.
    app.enterBackground();
    app.enterForeground();
    app.becomeActive();
    pump(0.3);
    // Nothing is tested beforehand, so the step stands or falls with its picture and its claims.
    shot("back-from-background", true, "returned from the background");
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
    // The audit adds one failure however many lines it printed: three unexpected findings and two
    // stale entries give five FAIL lines and raise the count by 1.
    failures += verdict.ok() ? 0 : 1;
    // Written after the verdict, which was reached with the lists as loaded at the start. It is
    // written for a failed tour too, so the new lines take effect in the next run.
    if (!options.writeKnown.empty()) {
        writeTourSection(options.writeKnown, knownLines);
    }
    std::cout << (failures == 0 ? "tour passed" : "tour failed") << " (" << step << " steps)\n";
    return failures == 0 ? 0 : 1;
}
