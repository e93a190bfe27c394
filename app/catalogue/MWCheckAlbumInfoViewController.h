#pragma once
// MWCheckAlbumInfoViewController: the album screen opened from a story ("查看专辑"): the album story list of
// the story's album. So far it only keeps the story it was opened for; the caller sets its title (the
// album's name) and pushes it. Main thread only.
#include <memory>

#include "app/foundation/MWAStory.h"
#include "app/shell/base/MWBaseViewController.h"

class MWCheckAlbumInfoViewController : public MWBaseViewController {
public:
    explicit MWCheckAlbumInfoViewController(std::shared_ptr<MWAStory> story) : story_(std::move(story)) {}
    static std::shared_ptr<MWCheckAlbumInfoViewController> initWithStory(std::shared_ptr<MWAStory> story) {
        return std::make_shared<MWCheckAlbumInfoViewController>(std::move(story));
    }

    const std::shared_ptr<MWAStory>& story() const { return story_; }

private:
    std::shared_ptr<MWAStory> story_;
};
