#pragma once
// How the tour's steps (TourSteps.h) reach their screens, scene by scene: each function is one cell of the
// step table, named after its step (reachX brings the app to step X's screen, leaveX tidies up after its
// picture, xApplies says whether the step is taken in this run). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/driver/TourSteps.h"

namespace ui {
class ViewController;
class Window;
} // namespace ui

namespace tour {

// Shared by the scenes (TourScenesStart.cpp).
void layoutAll();
void pump(double seconds);
bool waitFor(const std::function<bool()>& predicate, double maxSeconds);
ui::ViewPtr viewWithTag(int tag);
// Whether the story with this id becomes the shared player's playing story within 10 s.
bool startsPlaying(int64_t storyID);
// Slides the playing page away and pauses the story, so that the next step starts from a quiet screen.
void closeAndPausePlayer();
// The top screen of the scene's navigation controller.
std::shared_ptr<ui::ViewController> top(TourState& state);
void popToRoot(TourState& state);
bool hasTabs(TourState& state);

// The first start and the tabs (TourScenesStart.cpp).
Reached reachLaunched(TourState& state);
// The first start shows the welcome pages (welcomeApplies: they are on screen now; welcomePathApplies: the
// tour took them), a later start the splash.
bool welcomeApplies(TourState& state);
bool welcomePathApplies(TourState& state);
bool splashApplies(TourState& state);
Reached reachWelcomeFirstPage(TourState& state);
Reached reachWelcomeLastPage(TourState& state);
Reached reachAfterWelcome(TourState& state);
Reached reachSplash(TourState& state);
Reached reachAfterSplash(TourState& state);
bool ageConfirmApplies(TourState& state);
bool ageConfirmedApplies(TourState& state);
Reached reachAgeConfirm(TourState& state);
void leaveAgeConfirm(TourState& state);
Reached reachAgeConfirmed(TourState& state);
void leaveAgeConfirmed(TourState& state);
Reached reachTabBar(TourState& state);
Reached reachTabHome(TourState& state);
Reached reachTabCategory(TourState& state);
Reached reachTabBabyShow(TourState& state);
Reached reachTabMyPage(TourState& state);
void leaveTabs(TourState& state);
Reached reachPlayingPage(TourState& state);
void leavePlayingPage(TourState& state);
Reached reachTabPlayingButton(TourState& state);
void leaveTabPlayingButton(TourState& state);

// The library, the courses, the age chooser, the category tab and an album (TourScenesLibrary.cpp).
Reached reachMyStoriesLocal(TourState& state);
Reached reachCustomLists(TourState& state);
Reached reachCustomList(TourState& state);
Reached reachDownloading(TourState& state);
Reached reachDownloadingDone(TourState& state);
void leaveDownloadingDone(TourState& state);
Reached reachCourses(TourState& state);
Reached reachCourseAudio(TourState& state);
void leaveCourseAudio(TourState& state);
Reached reachCourseVideo(TourState& state);
void leaveCourseVideo(TourState& state);
Reached reachAgeChooser(TourState& state);
Reached reachAgeChosen(TourState& state);
Reached reachBirthdayPage(TourState& state);
void leaveBirthdayPage(TourState& state);
Reached reachCategoryTab(TourState& state);
Reached reachCategory(TourState& state);
Reached reachAlbum(TourState& state);
Reached reachAlbumPlaying(TourState& state);
void leaveAlbumPlaying(TourState& state);
// The scene's navigation controller back to its root (and the clock run 0.3 s).
void leavePopToRoot(TourState& state);
void leavePopToRootAndSettle(TourState& state);

// The home tab, discovery, the playing screen's pages, the radio and the video player
// (TourScenesHome.cpp).
Reached reachHomeEntries(TourState& state);
Reached reachHomeBannerLink(TourState& state);
Reached reachHomeDeepLink(TourState& state);
Reached reachHomeActivityZone(TourState& state);
Reached reachHomeApps(TourState& state);
Reached reachDiscoverNewest(TourState& state);
Reached reachDiscoverSearch(TourState& state);
Reached reachDiscoverRank(TourState& state);
Reached reachDiscoverRankPlaying(TourState& state);
void leaveDiscoverRankPlaying(TourState& state);
Reached reachDiscoverCollection(TourState& state);
Reached reachPlayingStory(TourState& state);
bool lyricsApplies(TourState& state);
bool noLyricsApplies(TourState& state);
Reached reachPlayingLyrics(TourState& state);
Reached reachPlayingPicture(TourState& state);
Reached reachPlayingPlaylist(TourState& state);
void leavePlayingPlaylist(TourState& state);
Reached reachRadio(TourState& state);
Reached reachRadioOnAir(TourState& state);
Reached reachRadioList(TourState& state);
void leaveRadioList(TourState& state);
Reached reachVideoView(TourState& state);
Reached reachVideoControls(TourState& state);
void leaveVideoControls(TourState& state);

// The account, sharing, recording, uploads, settings, messages and the recordings page
// (TourScenesAccount.cpp).
Reached reachSigninPage(TourState& state);
void leaveSigninPage(TourState& state);
Reached reachSignedIn(TourState& state);
Reached reachMyTab(TourState& state);
Reached reachMyBabyShow(TourState& state);
void leaveMyBabyShow(TourState& state);
Reached reachMyPhotoWall(TourState& state);
void leaveMyPhotoWall(TourState& state);
Reached reachOtherPhotoWall(TourState& state);
void leaveOtherPhotoWall(TourState& state);
Reached reachWeiboSignin(TourState& state);
Reached reachWeiboCompose(TourState& state);
Reached reachWeiboSent(TourState& state);
void leaveWeiboSent(TourState& state);
Reached reachRecordRecording(TourState& state);
Reached reachRecordConfirm(TourState& state);
Reached reachRecordMusic(TourState& state);
Reached reachRecordSaved(TourState& state);
Reached reachRecordLocalPlay(TourState& state);
void leaveRecordLocalPlay(TourState& state);
bool uploadApplies(TourState& state);
bool noUploadApplies(TourState& state);
Reached reachUpload(TourState& state);
Reached reachNoUpload(TourState& state);
Reached reachSettings(TourState& state);
Reached reachSettingsWifiOnly(TourState& state);
void leaveSettingsWifiOnly(TourState& state);
Reached reachSettingsAbout(TourState& state);
Reached reachSettingsFeedback(TourState& state);
Reached reachSettingsApps(TourState& state);
Reached reachMessageCentre(TourState& state);
void leaveMessageCentre(TourState& state);
Reached reachCommentList(TourState& state);
Reached reachRecordingsPage(TourState& state);
void leaveRecordingsPage(TourState& state);

// The contests, the companion, the baby show, the recordings menu, the entry page and the scenes
// (TourScenesContest.cpp).
Reached reachContests(TourState& state);
Reached reachCompanionPlaying(TourState& state);
Reached reachCompanionPicker(TourState& state);
Reached reachCompanionSuit3(TourState& state);
Reached reachCompanionBackToNormal(TourState& state);
Reached reachBabyShowTab(TourState& state);
Reached reachRankList(TourState& state);
void leaveRankList(TourState& state);
Reached reachActivityZone(TourState& state);
void leaveActivityZone(TourState& state);
Reached reachMyShowPage(TourState& state);
Reached reachMyShowTextMessage(TourState& state);
void leaveMyShowTextMessage(TourState& state);
Reached reachProfileRegionPicker(TourState& state);
void leaveProfileRegionPicker(TourState& state);
Reached reachRecordingsMenu(TourState& state);
void leaveRecordingsMenu(TourState& state);
bool renameDialogApplies(TourState& state);
Reached reachRecordingsRenameDialog(TourState& state);
void leaveRecordingsRenameDialog(TourState& state);
Reached reachRecordingsSharePanel(TourState& state);
void leaveRecordingsSharePanel(TourState& state);
Reached reachContestPopup(TourState& state);
void leaveContestPopup(TourState& state);
Reached reachEntryPage(TourState& state);
Reached reachEntryPraised(TourState& state);
Reached reachEntryAuthor(TourState& state);
Reached reachSceneUpdate(TourState& state);
Reached reachSceneManager(TourState& state);
void leaveSceneManager(TourState& state);
Reached reachRiddles(TourState& state);
void leaveRiddles(TourState& state);
Reached reachContestPage(TourState& state);
Reached reachContestPageOverall(TourState& state);
Reached reachContestDetail(TourState& state);
Reached reachBackFromBackground(TourState& state);

} // namespace tour
