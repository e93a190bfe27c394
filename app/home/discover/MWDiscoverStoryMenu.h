#pragma once
// The story menu of the discovery lists (search results, rank lists): which menu a story gets and what each
// choice does. The screens own the menu object and answer its delegate call by calling select().
//
//   menu_ = discover_menu::show(story, /*videoTypes*/ true, weakScreen, menu_);
//   void selectEvent(MWNewStoryMenuView& m, int32_t type) override {
//       discover_menu::select(m, type, options, navigationController(), tableView());
//   }
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "app/kit/common/MWNewStoryMenuView.h"

class MWAStory;
namespace ui {
class NavigationController;
class TableView;
} // namespace ui

namespace discover_menu {

// Function types of the menu's entries.
enum : int32_t { kFavorite = 6, kDownload = 7, kAddToList = 8, kShowAlbum = 9, kUnfavorite = 11 };

// In library (local or downloading) and favourite, asked of the stored library by id. With `videoTypes` a
// video story gets 29 (in library) or 30; otherwise (and for audio) 19 in library and favourite, 20 in
// library, 22 favourite, 21 neither.
int32_t menuType(const MWAStory& story, bool videoTypes);

// Clears the previous menu's delegate, makes the menu (title: the story's name, userInfo: the story) and
// shows it; answers it for the screen to keep. Nothing for a null story (the previous menu is answered).
std::shared_ptr<MWNewStoryMenuView> show(const std::shared_ptr<MWAStory>& story, bool videoTypes,
                                         const std::weak_ptr<MWNewStoryMenuViewSelectDelegate>& delegate,
                                         const std::shared_ptr<MWNewStoryMenuView>& previous);

struct Options {
    bool favoriteToasts = false;      // the rank list tells a favourite change by toast
    bool recommendOnDownload = false; // the rank list records an audio story picked for download (type 2)
};

// 6/11 favourite toggle, 7 download (queue, badges, toast, table reload 0.1 s later), 8 the list chooser,
// 9 the story's album; anything else nothing.
void select(MWNewStoryMenuView& menu, int32_t functionType, const Options& options,
            const std::shared_ptr<ui::NavigationController>& navigation,
            const std::weak_ptr<ui::TableView>& table);

// One second at the centre of the screen.
void showToast(const std::string& text);

} // namespace discover_menu
