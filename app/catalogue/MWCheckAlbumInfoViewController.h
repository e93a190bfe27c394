#pragma once
// MWCheckAlbumInfoViewController: the album screen opened from a story ("查看专辑" of the story menus):
// the album story list of the story's album, loaded with the check-album action (which first looks the
// story up when it carries no age plan). The caller may set the screen's title; the list's own title is
// the story's album name, else the album's name from the header.
//
//     auto album = MWCheckAlbumInfoViewController::initWithStory(story);
//     nav->pushViewController(album, true);
//
// Main thread only.
#include <memory>

#include "app/catalogue/MWOneBookStorysController.h"
#include "app/foundation/MWAStory.h"

class MWCheckAlbumInfoViewController : public MWOneBookStorysController {
public:
    static std::shared_ptr<MWCheckAlbumInfoViewController> initWithStory(std::shared_ptr<MWAStory> story) {
        auto screen = MWOneBookStorysController::initWithStory<MWCheckAlbumInfoViewController>(story);
        screen->story_ = std::move(story);
        return screen;
    }

    // The story the screen was opened for.
    const std::shared_ptr<MWAStory>& story() const { return story_; }

    std::shared_ptr<MWBaseAction> baseAction() override;

private:
    std::shared_ptr<MWAStory> story_;
};
