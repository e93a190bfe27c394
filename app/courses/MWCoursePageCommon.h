#pragma once
// What the audio course page and the video course page do alike: the table of a header card and the
// course's stories, the row states that follow the story player, the share panel and the screens the card
// opens, and quieting the main players while a course page shows.
//
//     return mwcourse_page::cellForRow(table, ip, course_, courseStories(), personView_, self, self);
//
// Thread contract: main thread only.
#include <cstddef>
#include <memory>

#include "app/courses/MWEducationStoryPlayer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

class MWCourse;
class MWEducationClickDelegate;
class MWEducationPlayDelegate;
class MWEducationPlayPersonView;
class MWShareViewDelegate;

namespace mwcourse_page {

using Stories = MWEducationStoryPlayer::Stories;

inline constexpr double kCardRowHeight = 299;
inline constexpr double kStoryRowHeight = 70;
inline constexpr double kSectionHeaderHeight = 20;

// ---- The table: section 0 the header card, section 1 (when the course has stories) the stories ----
int numberOfSections(const Stories& stories);
int numberOfRows(int section, const Stories& stories);
double heightForRow(const ui::IndexPath& ip);
double heightForHeader(int section);
// The "story list" header above section 1; null for section 0.
ui::ViewPtr headerView(int section);
// Section 0: the card cell, whose card is made once (into `personView`, telling `clickDelegate`) and
// shows `course` again on every call. Section 1: a story cell telling `playDelegate`, drawn for its row.
std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& ip,
                                              const std::shared_ptr<MWCourse>& course, const Stories& stories,
                                              std::shared_ptr<MWEducationPlayPersonView>& personView,
                                              const std::weak_ptr<MWEducationClickDelegate>& clickDelegate,
                                              const std::weak_ptr<MWEducationPlayDelegate>& playDelegate);

// ---- Row states ----
// The started story's row shows the story player's state; nothing without a table, a player or a started
// row.
void showPlayingRowState(ui::TableView* table, const MWEducationStoryPlayer& stories);
// The first `count` story rows show the idle button.
void resetStoryRows(ui::TableView& table, size_t count);

// ---- The card's buttons ----
// Reports "MWStat_4_4_education_share" and shows the share panel without the QR code, telling `delegate`.
void showSharePanel(const std::weak_ptr<MWShareViewDelegate>& delegate);
// Pushes a new `Screen` showing `course`, without the bottom bar, when there is a navigation stack.
template <class Screen>
void pushCourseScreen(const std::shared_ptr<ui::NavigationController>& navigation,
                      const std::shared_ptr<MWCourse>& course) {
    auto screen = std::make_shared<Screen>();
    screen->setCourse(course);
    screen->setHidesBottomBarWhenPushed(true);
    if (navigation) navigation->pushViewController(screen, true);
}

// The main players pause while a course page appears, unless a contest entry is what plays.
void quietMainPlayers();

} // namespace mwcourse_page
