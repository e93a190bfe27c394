// The desktop window under SDL's dummy video driver: events pushed into SDL's queue reach the screens
// the way a person's mouse and keyboard would.
#include <gtest/gtest.h>

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Alert.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlWindowHost.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/testing/SdlEventTestSupport.h"
#include "platform/ui/testing/TurnedScreenTestSupport.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

// Supplies 100 rows of 50 points, 5000 points in all. In a table 400 points tall that leaves 4600
// to scroll, so no test here reaches the bottom end. It is data source and delegate at once and
// keeps each selected row in order.
class HostRows : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<IndexPath> selected;
    int numberOfRowsInSection(TableView&, int) override { return 100; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("Cell");
        // An empty pool yields no cell. The new one carries the same "Cell" identifier the pool is
        // asked for, so it can be found again once its row scrolls away.
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
        // Set on every call, since a reused cell still holds the text of the row it showed before.
        cell->textLabel()->setText("row " + std::to_string(ip.row));
        return cell;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 50; }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
};

using sdl_test::push;
using sdl_test::pushButton;
using sdl_test::pushKey;
using sdl_test::pushMotion;
using sdl_test::pushText;

// Gives each test a fresh 640x960 window over the 320x480 screen, so one point is two window
// pixels. Helpers such as click() take screen points, while events built by hand in the tests
// carry window pixels.
class SdlWindowHostTest : public UiTest {
protected:
    // Runs once for the suite, ahead of any SetUp(), so the dummy driver is chosen before the
    // first window opens.
    static void SetUpTestSuite() { sdl_test::useDummyVideo(); }

    void SetUp() override {
        UiTest::SetUp();
        host = sdl_test::openWindow("test", 640, 960);
        // A fatal failure here keeps the test body from running, so the bodies use host without
        // checking it.
        ASSERT_TRUE(host);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp(): the window host goes while what UiTest set up is
        // still there.
        host.reset();
        UiTest::TearDown();
    }

    // Queues a press and a release at a screen point, then handles them together. processEvents()
    // empties the whole queue, so events a test pushed earlier and left waiting are handled first,
    // in order.
    void click(Point p) {
        pushButton(SDL_MOUSEBUTTONDOWN, p);
        clock.advance(0.1);
        pushButton(SDL_MOUSEBUTTONUP, p);
        host->processEvents();
    }
    // Converting to a null view gives the coordinates click() expects. A field at (20, 100) of
    // size 280x40 directly in the window yields (160, 120).
    static Point centre(const View& view) {
        const Rect r = view.convertRect(view.bounds(), nullptr);
        return {r.midX(), r.midY()};
    }

    std::unique_ptr<SdlWindowHost> host;
};

TEST_F(SdlWindowHostTest, AClickSwitchesTabs) {
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({std::make_shared<ViewController>(), std::make_shared<ViewController>()});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The bar's place is read just below, so the layout has to be settled first.
    window->layoutIfNeeded();
    ASSERT_EQ(tabs->selectedIndex(), 0);
    const Rect bar = tabs->tabBar()->convertRect(tabs->tabBar()->bounds(), nullptr);
    // Three quarters across is the middle of the right half: x = 240 on a bar 320 wide, the second
    // of the two tabs.
    click({bar.x() + bar.width() * 3 / 4, bar.midY()});
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // A right click is no touch.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    // Window pixels, hence the factor 2. The point lies over the first tab, so a right click
    // wrongly taken as a touch would switch back to index 0 and the last check would notice.
    e.button.x = int((bar.x() + bar.width() / 4) * 2);
    e.button.y = int(bar.midY() * 2);
    push(e);
    e.type = SDL_MOUSEBUTTONUP;
    push(e);
    host->processEvents();
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

// A held button is a long press; a button let go off the picture is a finger that left the screen.
TEST_F(SdlWindowHostTest, AHeldButtonLongPressesAndAReleaseOffThePictureTapsNothing) {
    // Covers the whole screen, so every press inside the picture reaches both recognizers.
    auto view = make<View>(Rect(0, 0, 320, 480));
    auto press = std::make_shared<LongPressGestureRecognizer>();
    auto tap = std::make_shared<TapGestureRecognizer>();
    int presses = 0;
    int taps = 0;
    press->addHandler([&](GestureRecognizer& r) { presses += r.state() == GestureState::Began ? 1 : 0; });
    tap->addHandler([&](GestureRecognizer&) { ++taps; });
    view->addGestureRecognizer(press);
    view->addGestureRecognizer(tap);
    window->addSubview(view);
    window->makeKeyAndVisible();
    // The scale stays 2, the smaller of 1280/320 and 960/480. The picture is 640 wide and centred,
    // so it spans x from 320 to 960, with a band of 320 on each side.
    SDL_SetWindowSize(host->sdlWindow(), 1280, 960); // bands left and right of the picture

    // Takes raw window coordinates, because a place on a band has no screen point to convert from.
    auto atWindow = [](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        push(e);
    };
    atWindow(SDL_MOUSEBUTTONDOWN, 640, 480);
    // The press is handled by itself, so the touch has begun before the clock moves. Queued
    // together with the release, it would not be held for the second that follows.
    host->processEvents();
    clock.advance(1.0);
    atWindow(SDL_MOUSEBUTTONUP, 640, 480);
    host->processEvents();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 0);

    atWindow(SDL_MOUSEBUTTONDOWN, 640, 480);
    // x = 100 is left of the picture, which starts at 320. The touch that began inside still has
    // to end, but without counting as a tap.
    atWindow(SDL_MOUSEBUTTONUP, 100, 480); // on the band
    host->processEvents();
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(presses, 1);

    atWindow(SDL_MOUSEBUTTONDOWN, 100, 480); // a press on the band is no touch at all
    // The release is inside the picture but no touch was started, so there is nothing for it to
    // finish.
    atWindow(SDL_MOUSEBUTTONUP, 640, 480);
    host->processEvents();
    EXPECT_EQ(taps, 0);

    // The counter-check: an ordinary click at the same spot does tap. The zeros above therefore
    // come from where the button went, and the earlier gestures left neither recognizer stuck.
    atWindow(SDL_MOUSEBUTTONDOWN, 640, 480);
    atWindow(SDL_MOUSEBUTTONUP, 640, 480);
    host->processEvents();
    EXPECT_EQ(taps, 1);
}

// Adds a table at the top of the screen, 400 points tall and so showing eight rows. The fixture
// holds rows and table itself, and they are released only after TearDown() has closed the host.
class SdlWindowTableTest : public SdlWindowHostTest {
protected:
    void SetUp() override {
        SdlWindowHostTest::SetUp();
        rows = std::make_shared<HostRows>();
        table = make<TableView>(Rect(0, 0, 320, 400));
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    std::shared_ptr<HostRows> rows;
    std::shared_ptr<TableView> table;
};

TEST_F(SdlWindowTableTest, ADragScrollsTheTableAndSelectsNothing) {
    pushButton(SDL_MOUSEBUTTONDOWN, {160, 300});
    // The moves go up in steps, as a hand would, and end at the release point. The whole travel is
    // 300 - 200 = 100 points, which is the offset expected below.
    for (double y : {280.0, 240.0, 200.0}) {
        clock.advance(0.02);
        pushMotion({160, y});
    }
    pushButton(SDL_MOUSEBUTTONUP, {160, 200});
    host->processEvents();
    advance(1.0); // the deceleration runs on the clock
    EXPECT_NEAR(table->contentOffset().y, 100, 1);
    // The press began over row 6 (300 / 50). Once it has become a drag, letting go must not select
    // that row or the one under the release.
    EXPECT_TRUE(rows->selected.empty());

    click({160, 25}); // the row now at the top
    ASSERT_EQ(rows->selected.size(), 1u);
    // With the content 100 points up, the click at y = 25 falls at 125 in the list, and 125 / 50
    // gives row 2.
    EXPECT_EQ(rows->selected[0].row, 2);
}

TEST_F(SdlWindowTableTest, TheWheelScrollsTheViewUnderThePointer) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION; // the pointer passes over the table, no button down
    // A wheel event is aimed by where the pointer was last seen. Pixel (320, 400) is point (160,
    // 200), inside the table.
    e.motion.x = 320;
    e.motion.y = 400;
    push(e);
    // SDL_Event is a union, so the motion fields are cleared before the same memory is used for a
    // wheel event.
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -3; // towards the user: further down the list
    push(e);
    host->processEvents();
    advance(1.0);
    // Three notches of 40 points: an offset of 120.
    EXPECT_NEAR(table->contentOffset().y, 3 * SdlWindowHost::kWheelStep, 1);
    // Five notches would go back 200 points, more than the 120 scrolled, so the offset has to stop
    // at 0. The event's type is still the wheel's from before.
    e.wheel.y = 5; // back up, stopping at the top
    push(e);
    host->processEvents();
    advance(1.0);
    EXPECT_NEAR(table->contentOffset().y, 0, 1);
}

// Records the keyboard notifications.
struct HostKeyboardLog {
    // The observers write through `this`, so a log has to stay where it was built. Each notice
    // also has its user info checked on arrival, so a test that never reads `seen` still checks
    // what it carries.
    HostKeyboardLog() {
        auto& center = core::NotificationCenter::defaultCenter();
        for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification}) {
            tokens.push_back(center.addObserver(name, [this](const core::Notification& n) {
                seen.push_back(n.name);
                // The fallbacks for height and duration differ from the expected values, so a key
                // missing from the user info fails here instead of passing unnoticed.
                EXPECT_EQ(n.userInfo.value("height", -1.0), 0.0) << "no keyboard on the desktop's screen";
                EXPECT_EQ(n.userInfo.value("duration", 0.0), SdlWindowHost::kKeyboardAnimationDuration);
                EXPECT_EQ(n.userInfo.value("curve", 99u), SdlWindowHost::kKeyboardAnimationCurve);
            }));
        }
    }
    std::vector<std::string> seen;
    std::vector<core::ObserverToken> tokens;
};

class HostReturnCounter : public TextFieldDelegate {
public:
    int returns = 0;
    // Counts how often Return reaches the field's delegate. It does not resign the focus, so a
    // test can go on typing into the same field afterwards.
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
};

TEST_F(SdlWindowHostTest, TypedTextLandsInTheFocusedFieldWithTheKeyboardNotices) {
    auto name = make<TextField>(Rect(20, 100, 280, 40));
    auto notes = make<TextView>(Rect(20, 200, 280, 100));
    auto returns = std::make_shared<HostReturnCounter>();
    name->setDelegate(returns);
    window->addSubview(name);
    window->addSubview(notes);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    HostKeyboardLog log;

    pushText("lost"); // nothing is focused: typing goes nowhere
    host->processEvents();
    host->updateTextInput();
    EXPECT_TRUE(log.seen.empty());

    // Focus is given by a click, so the path from mouse event to first responder is covered too.
    click(centre(*name));
    ASSERT_TRUE(name->isFirstResponder());
    // The notices come from this call and not from the click. runOnce() makes it each turn; a test
    // that only calls processEvents() has to make it itself.
    host->updateTextInput();
    EXPECT_EQ(log.seen, std::vector<std::string>{kKeyboardWillShowNotification});
    EXPECT_TRUE(SDL_IsTextInputActive());

    pushText("小明"); // what an input method commits
    pushText("ab");
    pushKey(SDLK_BACKSPACE);
    pushKey(SDLK_RETURN);
    host->processEvents();
    // "小明" and "ab" went in and Backspace took the "b". Return adds no character to a single-line
    // field; it only asks the delegate, once.
    EXPECT_EQ(name->text(), "小明a");
    EXPECT_EQ(returns->returns, 1);

    // To the text view: the keyboard stays up; Return is a new line, Backspace takes a whole character.
    click(centre(*notes));
    ASSERT_TRUE(notes->isFirstResponder());
    host->updateTextInput();
    // Focus moved from one text input straight to another, so the keyboard never went away and no
    // new notice is due.
    EXPECT_EQ(log.seen.size(), 1u);
    pushText("好");
    pushKey(SDLK_RETURN);
    pushText("好");
    pushKey(SDLK_BACKSPACE);
    host->processEvents();
    // Typed 好, a new line, 好, then Backspace. The last 好 is three bytes in UTF-8 and goes as a
    // whole, leaving the first one and the line break.
    EXPECT_EQ(notes->text(), "好\n");

    notes->resignFirstResponder();
    host->updateTextInput();
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardWillHideNotification}));
    EXPECT_FALSE(SDL_IsTextInputActive());
    host->updateTextInput(); // nothing changed: no second notice
    EXPECT_EQ(log.seen.size(), 2u);
}

TEST_F(SdlWindowHostTest, KeysGoToTheFieldOfTheDialogInFront) {
    // A screen whose search field has the focus, then a naming dialog over it (its field focused, as the
    // app raises the keyboard at once).
    auto search = make<TextField>(Rect(20, 100, 280, 40));
    window->addSubview(search);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    click(centre(*search));
    ASSERT_TRUE(search->isFirstResponder());
    auto alert = std::make_shared<AlertView>("新建列表", "", std::weak_ptr<AlertViewDelegate>{}, "取消",
                                             std::vector<std::string>{"保存"});
    alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    auto name = alert->textFieldAtIndex(0);
    // Shown at all times, so the button is there to be clicked further down.
    name->setClearButtonMode(TextFieldViewMode::Always);
    auto returns = std::make_shared<HostReturnCounter>();
    name->setDelegate(returns);
    int changes = 0;
    name->addHandler(ControlEventEditingChanged, [&changes](Control&) { ++changes; });
    alert->show();
    ASSERT_TRUE(name->becomeFirstResponder());
    HostKeyboardLog log;
    // The search field was focused without this call, so the keyboard is first announced here, for
    // the dialog's field.
    host->updateTextInput();
    EXPECT_TRUE(SDL_IsTextInputActive());

    pushText("睡前");
    pushText("故事");
    pushKey(SDLK_BACKSPACE);
    host->processEvents();
    EXPECT_EQ(name->text(), "睡前故");
    EXPECT_EQ(search->text(), "") << "the screen under the dialog keeps its field untouched";
    // One change for each event handled, not for each character: two commits of two characters and
    // one Backspace.
    EXPECT_EQ(changes, 3);

    // The clear button at the field's right end empties it; typing goes on in the same field.
    const Rect clear = name->convertRect(name->clearButtonRect(), nullptr);
    click({clear.midX(), clear.midY()});
    EXPECT_EQ(name->text(), "");
    EXPECT_TRUE(name->isFirstResponder());
    pushText("儿歌");
    pushKey(SDLK_RETURN);
    host->processEvents();
    EXPECT_EQ(name->text(), "儿歌");
    EXPECT_EQ(returns->returns, 1);

    // A toast coming up over the dialog takes no keys.
    (void)Toast::show("已保存");
    pushText("们");
    host->processEvents();
    // The new character follows "儿歌", so neither the Return before nor the toast took the focus or
    // the text away.
    EXPECT_EQ(name->text(), "儿歌们");

    // The dialog gone, the keys go back to the screen's field.
    alert->dismissWithClickedButtonIndex(0, false);
    host->updateTextInput();
    pushText("小兔");
    host->processEvents();
    // The search field was never asked to give up its focus, so it takes keys again with no new
    // click. It holds only this text, as nothing typed into the dialog reached it.
    EXPECT_EQ(search->text(), "小兔");

    // A dialog without a field in front takes the keys: nothing is typed into the field hidden under it.
    auto notice =
        std::make_shared<AlertView>("提示", "网络不可用", std::weak_ptr<AlertViewDelegate>{}, "确定");
    notice->show();
    host->updateTextInput();
    // Off even though the search field is still focused: what counts is the window in front that
    // takes keys, and this dialog has no field.
    EXPECT_FALSE(SDL_IsTextInputActive());
    pushText("x");
    pushKey(SDLK_BACKSPACE);
    host->processEvents();
    EXPECT_EQ(search->text(), "小兔");
    notice->dismissWithClickedButtonIndex(0, false);
}

TEST_F(SdlWindowHostTest, AFrameShowsTheScreenAndAnIdleWindowDrawsNothing) {
    auto red = make<View>(Rect(0, 100, 160, 100));
    red->setBackgroundColor(Color(1, 0, 0, 1));
    window->addSubview(red);
    window->makeKeyAndVisible();

    EXPECT_TRUE(host->redrawIfNeeded()) << "the first frame";
    SDL_Surface* surface = SDL_GetWindowSurface(host->sdlWindow());
    ASSERT_TRUE(surface);
    // Reads one pixel of a surface with four bytes a pixel. Rows are stepped by pitch, which may
    // be larger than width times 4, and SDL_GetRGB decodes by the surface's own format, so the
    // channel order does not matter.
    auto pixelAt = [&](int x, int y) {
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return std::array<int, 3>{r, g, b};
    };
    // The view covers points (0, 100) to (160, 200), so pixels (0, 200) to (320, 400). (100, 300)
    // is inside; (500, 300) below is to the right of it and shows the background.
    EXPECT_EQ(pixelAt(100, 300), (std::array<int, 3>{255, 0, 0})) << "the red view at scale 2";
    EXPECT_EQ(pixelAt(500, 300), (std::array<int, 3>{255, 255, 255}));

    host->processEvents(); // what opening the window reported
    // Uses up any frame still wanted, so the count taken next starts from a settled window.
    host->drawFrame();
    const auto frames = host->framesDrawn();
    for (int i = 0; i < 5; ++i) {
        advance(1.0);
        host->runOnce(std::chrono::milliseconds(0));
    }
    EXPECT_EQ(host->framesDrawn(), frames) << "nothing changed, nothing drawn";

    // An animation asks for frames until it ends.
    View::animate(0.5, [&] { red->setAlpha(0.2); });
    host->drawFrame();
    clock.advance(0.2);
    EXPECT_TRUE(host->frameDue()) << "mid-animation";
    host->drawFrame();
    // A frame has just been drawn, so what still asks for one is the running animation, 0.2 of its
    // 0.5 seconds in.
    EXPECT_TRUE(host->frameDue());
    advance(1.0); // the animation ends
    // The end state needs one more frame. Drawing it is also when the host finds that no animation
    // runs any longer.
    host->drawFrame();
    EXPECT_FALSE(host->frameDue()) << "the finished animation asks for no more frames";

    // Input asks for a frame.
    click({300, 450});
    EXPECT_TRUE(host->frameDue());
}

// Work on the main loop (a player's ticks and notices) asks for a frame only when it changed what a view
// shows; a spinning activity indicator asks for frames while it spins.
TEST_F(SdlWindowHostTest, MainLoopWorkDrawsAFrameOnlyWhenItChangedAView) {
    auto label = make<Label>(Rect(10, 10, 200, 20));
    label->setText("00:00");
    auto slider = make<Slider>(Rect(10, 40, 200, 20));
    auto progress = make<ProgressView>(Rect(10, 70, 200, 4));
    auto pages = make<PageControl>(Rect(10, 80, 200, 20));
    // Three pages make index 2, set by a case below, the last valid page.
    pages->setNumberOfPages(3);
    auto toggle = make<Switch>(Rect(10, 110, 51, 31));
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Gray);
    auto field = make<TextField>(Rect(10, 150, 200, 30));
    auto text = make<TextView>(Rect(10, 190, 200, 60));
    for (const ViewPtr& v :
         std::vector<ViewPtr>{label, slider, progress, pages, toggle, spinner, field, text})
        window->addSubview(v);
    window->makeKeyAndVisible();
    host->processEvents();
    host->drawFrame();

    // One piece of main loop work and whether it should lead to a frame. The cases run in order
    // and build on each other: "the same text again" changes nothing only because the case before
    // it set that text.
    struct Case {
        const char* what;
        std::function<void()> work;
        bool changesTheScreen;
    };
    int ticks = 0;
    const Case cases[] = {
        {"a tick that shows nothing", [&] { ++ticks; }, false},
        {"a label's text", [&] { label->setText("00:01"); }, true},
        {"the same text again", [&] { label->setText("00:01"); }, false},
        {"a slider's value", [&] { slider->setValue(0.5f); }, true},
        {"a progress bar's progress", [&] { progress->setProgress(0.25f); }, true},
        {"a page control's page", [&] { pages->setCurrentPage(2); }, true},
        {"a switch", [&] { toggle->setOn(true); }, true},
        {"a view moved", [&] { label->setFrame(Rect(10, 12, 200, 20)); }, true},
        {"a text field's text", [&] { field->setText("宝宝"); }, true},
        {"a text view's text", [&] { text->setText("从前"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left wanted, so a frame seen after this belongs to this case
        // alone.
        host->drawFrame();
        const auto frames = host->framesDrawn();
        // Posted and not called directly, so the change happens inside the host's turn, as a
        // timer's would.
        core::RunLoop::main()->post(c.work);
        host->runOnce(std::chrono::milliseconds(0));
        // Drawn at once, or due once the frame rate allows.
        EXPECT_EQ(host->framesDrawn() > frames || host->frameDue(), c.changesTheScreen);
    }
    // Shows that the case expected to draw nothing did run; otherwise it would pass without
    // testing anything.
    EXPECT_EQ(ticks, 1);

    spinner->startAnimating();
    // Starting the spinner may itself ask for a frame. Once that one is drawn, a frame still due
    // can only come from the spinning.
    host->drawFrame();
    EXPECT_TRUE(host->frameDue()) << "a spinner turns with the clock";
    spinner->stopAnimating();
    host->drawFrame();
    EXPECT_FALSE(host->frameDue());
}

// On the desktop the turned screen is shown the right way up in a landscape window, and taken back to
// portrait when it goes.
TEST_F(SdlWindowHostTest, ALandscapeScreenOnItsSideIsShownUprightInALandscapeWindow) {
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    host->processEvents();
    // A turn of the loop is what makes the host look at the screen on top, so the upright state is
    // checked after one as well.
    host->runOnce(std::chrono::milliseconds(0));
    EXPECT_FALSE(host->isTurned());

    auto turned = std::make_shared<TurnedTestController>();
    root->presentViewController(turned, false);
    advance(1.0);
    host->runOnce(std::chrono::milliseconds(0));
    ASSERT_TRUE(host->isTurned());
    int w = 0, h = 0;
    SDL_GetWindowSize(host->sdlWindow(), &w, &h);
    // The 640x960 window with its sides swapped, so the scale stays 2 and the picture fills it
    // without bands.
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 640);

    host->drawFrame();
    // Fetched after the turn, because SDL drops a window's surface when its size changes and an
    // older pointer would no longer be valid.
    SDL_Surface* surface = SDL_GetWindowSurface(host->sdlWindow());
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->w, 960);
    auto pixelAt = [&](int x, int y) {
        Uint32 pixel = 0;
        std::memcpy(&pixel, static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return std::array<int, 3>{r, g, b};
    };
    EXPECT_EQ(pixelAt(20, 20), (std::array<int, 3>{255, 0, 0})) << "the corner at the window's top left";
    EXPECT_EQ(pixelAt(180, 80), (std::array<int, 3>{255, 0, 0})) << "100 x 50 points across, at scale 2";
    // The red corner covers pixels 0 to 200 across and 0 to 100 down. This point is just past its
    // right edge, the next one just below it; a picture turned the wrong way would fail one of the
    // four checks.
    EXPECT_EQ(pixelAt(220, 20), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixelAt(20, 120), (std::array<int, 3>{0, 0, 255}));

    // A click on the corner lands on the corner.
    const auto corner = host->screenPoint(40, 40);
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(Application::shared().viewAtPoint(*corner), turned->corner);

    turned->dismissViewController(false);
    advance(1.0);
    // As with turning, the way back is noticed only in a turn of the loop after the screen has
    // gone.
    host->runOnce(std::chrono::milliseconds(0));
    EXPECT_FALSE(host->isTurned());
    SDL_GetWindowSize(host->sdlWindow(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 960);
}

TEST_F(SdlWindowHostTest, ResizingScalesThePictureAndTheInput) {
    struct Case {
        int width, height;
        double x, y;             // in the window
        std::optional<Point> at; // on the screen
    };
    // The scale is the smaller of width / 320 and height / 480, and what is left over is split
    // into two equal bands. At 640x1920 the scale is 2 and the bands are 480 high, so (20, 500)
    // gives (20 / 2, (500 - 480) / 2) = (10, 10).
    const Case cases[] = {
        {640, 960, 20, 40, Point{10, 20}},   {320, 480, 20, 40, Point{20, 40}},
        {1280, 960, 340, 40, Point{10, 20}}, // wider: bands left and right
        {1280, 960, 100, 40, std::nullopt},  // on a band
        {640, 1920, 20, 500, Point{10, 10}}, // taller: bands above and below
    };
    for (const auto& c : cases) {
        SDL_SetWindowSize(host->sdlWindow(), c.width, c.height);
        int w = 0, h = 0;
        SDL_GetWindowSize(host->sdlWindow(), &w, &h);
        // Confirms the driver granted the size asked for, as the expected points hold only for
        // that size.
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        auto p = host->screenPoint(c.x, c.y);
        // Both have a point or neither does, so c.at holds a value wherever p does in the checks
        // below.
        ASSERT_EQ(p.has_value(), c.at.has_value()) << c.width << "x" << c.height;
        if (p) {
            EXPECT_NEAR(p->x, c.at->x, 1e-9);
            EXPECT_NEAR(p->y, c.at->y, 1e-9);
        }
    }
}

// Needs no window or fixture, as initialWindowSize() works only from its arguments.
TEST(SdlWindowSizeTest, TheWindowOpensAtASizeThatFitsTheDisplay) {
    const Size points{320, 480};
    struct Case {
        const char* what;
        std::optional<Size> usable;
        std::optional<Size> remembered;
        Size expected;
    };
    // The height to fit is the usable one less the 40 allowed for the frame. 768 leaves 728, so
    // 960 is too tall and 720 fits; 740 leaves 700, so 600; 570 leaves 530, so 480; 400 leaves
    // 360, a scale of 0.75. A remembered size that is too tall or too small is passed over for the
    // same choice.
    const Case cases[] = {
        {"a tall display: scale 2", Size{1920, 1160}, std::nullopt, {640, 960}},
        {"no display size known: scale 2", std::nullopt, std::nullopt, {640, 960}},
        {"a 768-pixel display: scale 1.5", Size{1366, 768}, std::nullopt, {480, 720}},
        {"a 768-pixel display under a panel: scale 1.25", Size{1366, 740}, std::nullopt, {400, 600}},
        {"a 600-pixel display: scale 1.25 does not fit, 1 does", Size{1024, 570}, std::nullopt, {320, 480}},
        {"a tiny display: as large as fits", Size{800, 400}, std::nullopt, {240, 360}},
        {"a remembered size that fits", Size{1920, 1160}, Size{500, 700}, {500, 700}},
        {"a remembered size too tall for this display", Size{1366, 768}, Size{640, 960}, {480, 720}},
        {"a remembered size too small to use", Size{1920, 1160}, Size{50, 60}, {640, 960}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SdlWindowHost::initialWindowSize(points, 2, c.usable, c.remembered), c.expected) << c.what;
    }
}

TEST_F(SdlWindowHostTest, ClosingRunsTheCloseHandlerOnceAndEndsTheLoop) {
    int closes = 0;
    host->setCloseHandler([&] { ++closes; });
    window->makeKeyAndVisible();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
    e = {};
    // SDL reports the closing of the last window both ways, as a window event and as a quit. With
    // both queued, the handler must still run only once.
    e.type = SDL_QUIT;
    push(e);
    // Both events are already waiting, so the loop finds them without further input. If the host
    // missed them, this call would not return and the test would hang instead of failing.
    host->run(); // returns: the window was closed
    EXPECT_TRUE(host->isClosed());
    EXPECT_EQ(closes, 1);
}

} // namespace
} // namespace ui
