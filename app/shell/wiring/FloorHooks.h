#pragma once
// The hooks through which a lower floor of the app asks a higher one (the floors: foundation, protocol, the
// kit, the features in their order, the root). A lower floor declares a slot in its own header and calls it
// instead of naming the higher class; the root fills the slots here, one file per floor, at launch.
//
//   installFloorHooks();   // the composition root, once at launch, before any screen opens
//
// Tests of a lower floor that need the real answer install that floor's hooks with one call
// (installPlayerHooks()). Calling an install again sets the same hooks again.
//
// Thread contract: main thread.

// Every floor's hooks below.
void installFloorHooks();

// foundation: the check-in's update offer (MWUpdateOffer::source), the stores of the floors above
// (GWStore::subsystemModels), the banner router (MWHelper::bannerOpener), the player manager's playing ids
// (MWUtilityClass::playingIds), pausing the downloads on a mobile network
// (MWNetworkStatusManager::downloadsPauser) and the statistics that the foundation and protocol floors
// report (MWStatSink::slots).
void installFoundationHooks();

// kit: the root tab bar's face and visibility that each screen asks for (MWBaseViewController::tabBarStyler)
// and the story library behind the story lists' pop-up menu (MWPopUpMenuView::library).
void installKitHooks();

// statistics: whether the user is signed in (MWRozAdazServantHelper::signedInCheck) and the library's
// sums for the daily counts (MWStatHelper::libraryCounts).
void installStatisticsHooks();

// player: the playing screen on the root's tab bar (MWPlayerHelper::playingScreenOpener), showing and
// hiding the tab bar (MWPlayerManager::tabBarShower), the engine's launch volume
// (MWPlayerVolumemanager::launchVolume), the library's listening history (MWPlayerHelper::playHistory),
// the home list's request of the radio list (MWnewRadioListAction::homeListActionMaker), the riddle,
// good-sound and local-recording pages of the registry (MWPlayerManager::playPages) and the companion
// playing screen (MWPlayingViewController::companionScreenMaker).
void installPlayerHooks();
// The part of installPlayerHooks that reaches the floors above the player: the registry's pages and the
// companion playing screen alone (for the tests of the floors that take a page through the registry).
void installPlayPageHooks();

// library: the gift-eggs offer of the older list base, which asks the start engine's older tab bar and opens
// the web page (MWTableViewController::giftEggs); the root tab bar the disk alert's cache-clean screen opens
// on (MWCacheCleanController::rootTabBar), the settings screen of the Wi-Fi-only alert
// (MWDownloadingController::settingsScreenMaker) and the album screen of the story menu
// (MWMyStoryBaseController::albumScreenMaker).
void installLibraryHooks();

// catalogue: leaving the home tab once an age is confirmed (MWAgeConfirmView::homeTabLeaver), whether the
// user is signed in for the profile's birthday (MWAgeConfirmView::signedInCheck) and the
// device's advertising identifier for the category tab (MWCatalogueHandOffs::advertisingIdentifier).
void installCatalogueHooks();

// recording: the cached contest list of the recording menu (MWRecordingHooks::matchListProvider) and the
// contest screens a back from the recording flow returns to (MWRecordingHooks::contestScreenKind); the own
// baby-show page's contest list (MWMyHomePageController::matchListProvider) and the recording flow's screen
// its back button returns to (MWMyHomePageController::recordFlowBackTarget).
void installRecordingHooks();

// home: lowering the playing screen before a push opens its link (MWBannerHelper::playingViewCloser), the
// contest's entry play page a link pauses (MWBannerHelper::entryPlayPage), and
// the home entries' switch ids for the list result's filter (MWListInfo::registerHomeIdReader).
void installHomeHooks();

// community: the contest's entry play page a message's story opens
// (MWMessageCenterController::entryPlayPageOpener).
void installCommunityEntryPageHooks();

// contest: hiding the tab bar under an activity page (MWActivityDetailViewController::tabBarHider).
void installContestHooks();

// settings: the welcome pages of the welcome row (MWSettingCellClickedManager::welcomePagesShower).
void installSettingsHooks();
