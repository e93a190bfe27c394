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

// foundation: the check-in's update offer (MWUpdateOffer::source).
void installFoundationHooks();

// kit: the root tab bar's face and visibility that each screen asks for (MWBaseViewController::tabBarStyler)
// and the story library behind the story lists' pop-up menu (MWPopUpMenuView::library).
void installKitHooks();

// player: the playing screen on the root's tab bar (MWPlayerHelper::playingScreenOpener), showing and
// hiding the tab bar (MWPlayerManager::tabBarShower), the engine's launch volume
// (MWPlayerVolumemanager::launchVolume).
void installPlayerHooks();

// catalogue: leaving the home tab once an age is confirmed (MWAgeConfirmView::homeTabLeaver) and the
// device's advertising identifier for the category tab (MWCatalogueHandOffs::advertisingIdentifier).
void installCatalogueHooks();

// account: the cached contest list of the own baby-show page (MWMyHomePageController::matchListProvider)
// and the recording flow's screen its back button returns to (MWMyHomePageController::recordFlowBackTarget).
void installAccountHooks();

// recording: the cached contest list of the recording menu (MWRecordingHooks::matchListProvider) and the
// contest screens a back from the recording flow returns to (MWRecordingHooks::contestScreenKind).
void installRecordingHooks();

// home: lowering the playing screen before a push opens its link (MWBannerHelper::playingViewCloser), and
// the home entries' switch ids for the list result's filter (MWListInfo::registerHomeIdReader).
void installHomeHooks();

// contest: hiding the tab bar under an activity page (MWActivityDetailViewController::tabBarHider).
void installContestHooks();

// settings: the welcome pages of the welcome row (MWSettingCellClickedManager::welcomePagesShower).
void installSettingsHooks();
