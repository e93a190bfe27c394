#pragma once
// MWBannerHelper: the deep-link router. Banners, push links, check-in links and activity text links are
// all opened here (jumpWithData), and only http and https addresses ever reach the system.
//
//   // at start-up, by the owner of a screen:
//   MWBannerHelper::registerScreen(kMWScreenNewest, [](const MWScreenRequest& r) {
//       return std::make_shared<MWNewestStoriesController>(r.listID, r.title, r.color);
//   });
//   // anywhere a link arrives:
//   MWBannerHelper::onClickBanner(banner);
//
// The router does not know the screens' classes: each screen a link (or a home entry) can open is made by
// a maker that the screen's owner registers under one of the kMWScreen names below. A link whose screen
// has no maker yet is refused with a log line and opens nothing, exactly like a malformed link.
//
// Thread contract: main thread; onClickPushNotification holds a class-wide recursive lock for its whole
// run, so push links that arrive on several threads are opened one after the other.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

class MWHomeBannerData;
namespace ui {
class ViewController;
}

// Screen names of the maker registry.
inline constexpr const char* kMWScreenRadio = "radio";                   // live radio (listID, title)
inline constexpr const char* kMWScreenNewest = "newest";                 // newest albums (listID, title)
inline constexpr const char* kMWScreenRanks = "ranks";                   // rank lists (listID)
inline constexpr const char* kMWScreenCollections = "collections";       // collections (listID, title)
inline constexpr const char* kMWScreenCollectionStories = "collection";  // one collection (mainID, title)
inline constexpr const char* kMWScreenAlbum = "album";                   // album story list
inline constexpr const char* kMWScreenCategory = "category";             // one category of an age
inline constexpr const char* kMWScreenBabyshowRank = "babyshowRank";     // baby-show rank list
inline constexpr const char* kMWScreenContest = "contest";               // one contest page
inline constexpr const char* kMWScreenActivityDetail = "activityDetail"; // contest or activity detail
inline constexpr const char* kMWScreenUserPage = "userPage";             // another user's baby-show page
inline constexpr const char* kMWScreenWebPage = "webPage";               // in-app web page (url, title)
inline constexpr const char* kMWScreenApps = "apps";                     // recommended apps
inline constexpr const char* kMWScreenCourses = "courses";               // course list (listID, title)
inline constexpr const char* kMWScreenActivityZone = "activityZone";     // activity zone (title)

// What a maker gets: the fields of the link (or the home entry) that names the screen.
struct MWScreenRequest {
    std::string screen;
    int32_t mainID = 0;       // list, album, collection, category, user, contest or activity id
    std::string listID;       // the home entry's id text (main lists)
    std::string title;        // the link's name or the entry's title
    int32_t typeID = 0;       // babyshow rank: rank type
    int32_t ageID = 0;        // album and category links
    int32_t subID = 0;        // rank class kind, activity id
    bool isVideo = false;     // typeID != 0 of album, collection and category links
    std::string desc;         // contest description
    double beginTime = 0;     // contest, seconds since 1970
    double endTime = 0;       // contest, seconds since 1970
    std::string url;          // web pages
    bool showToolBar = false; // web pages opened from a home entry
    bool hideBottomTabBar = false;
    bool notShowJumpLink = false;
    std::optional<ui::Color> color; // the bar colour a home entry hands on; none from links
};

using MWScreenMaker = std::function<std::shared_ptr<ui::ViewController>(const MWScreenRequest&)>;

class MWBannerHelper {
public:
    MWBannerHelper() = delete;

    // Opens the target of a link record: parses it (type()), builds the screen through the registry and
    // pushes it on the selected tab. Nothing for type 0, 5, 17 or a null record; a link whose screen has
    // no maker is refused with a log line. Answers YES when something was opened.
    static bool jumpWithData(const std::shared_ptr<MWHomeBannerData>& data);
    // Reports "MWSubStat_4_3_OneBannerClicked" with the banner id, then jumps.
    static void onClickBanner(const std::shared_ptr<MWHomeBannerData>& data);
    // Only when an age has been chosen: closes the playing screen (playingViewCloser()), pauses every
    // player (MWPlayerHelper::pauseAllPlayer), then jumps. Any thread may call it; the jump runs under the
    // class-wide lock on the calling thread.
    static void onClickPushNotification(const std::shared_ptr<MWHomeBannerData>& data);
    // Lowers the playing screen of the window's root tab bar. The root sets it at launch (installHomeHooks
    // in app/shell/wiring); unset, a push leaves the playing screen as it is.
    static std::function<void()>& playingViewCloser();
    // The contest's entry play page: whether a screen is one, and pausing it. The root sets these at launch
    // (installHomeHooks in app/shell/wiring); unset, no screen is one.
    struct EntryPlayPage {
        std::function<bool(const std::shared_ptr<ui::ViewController>&)> isOne;
        std::function<void(const std::shared_ptr<ui::ViewController>&)> pause;
    };
    static EntryPlayPage& entryPlayPage();
    // An activity page's text link.
    static void onClickActivity(const std::shared_ptr<MWHomeBannerData>& data);
    // Opens an http or https address in the system when it can be opened; anything else is refused (NO).
    static bool jumpWithExternalUrl(const std::string& address);
    // "yyyy-MM-dd HH:mm:ss" in the device's time zone → seconds since 1970; 0 when unreadable.
    static double doubleFromTimeString(const std::string& text);
    // Pushes the screen, animated, on the selected tab's navigation controller; NO without one.
    static bool currentPushViewController(const std::shared_ptr<ui::ViewController>& controller);
    // The first contest play page in the selected tab's navigation stack, or null.
    static std::shared_ptr<ui::ViewController> hasVideRadurPlayer();

    // The maker registry. Registering a name again replaces its maker; an empty maker removes it.
    static void registerScreen(const std::string& screen, MWScreenMaker maker);
    static bool hasScreen(const std::string& screen);
    // Makes the named screen, or null (with a log line) when no maker is registered or the maker fails.
    static std::shared_ptr<ui::ViewController> makeScreen(const MWScreenRequest& request);
    // Makes and pushes the named screen on the selected tab; NO when nothing was pushed.
    static bool openScreen(const MWScreenRequest& request);
    // Drops every registered maker (tests).
    static void resetScreens();

    // The request a link of the given (already parsed) record names, or none for the types that open no
    // screen (0, 5, 15, 17). Type 1 names the radio; 15 is the system browser, handled by jumpWithData.
    static std::optional<MWScreenRequest> screenRequestForLink(MWHomeBannerData& data);
};
