#pragma once
// MWCustomListChooseController: the user-list screen used to put stories into a list. It shows the same
// rows as MWCustomListContrller (the lists, newest first, then the create row, each list with its rename
// and delete menu); a tap on a list adds the stories to that list through the library model and pops the
// chooser at once (the model's toast or limit alert shows over whatever screen is then visible). A tap on
// the create row opens the create dialog and the chooser stays open.
//
//     auto chooser = std::make_shared<MWCustomListChooseController>();
//     chooser->setStory(story);                 // one story, or:
//     chooser->setSelectStoryList(picked);      // several: then `story` is ignored
//     navigationController()->pushViewController(chooser, true);
//
// Main thread only.
#include <memory>
#include <vector>

#include "app/library/MWCustomListContrller.h"

class MWAStory;

class MWCustomListChooseController : public MWCustomListContrller {
public:
    using Stories = std::vector<std::shared_ptr<MWAStory>>;

    MWCustomListChooseController();

    // Makes this chooser what "添加到自定义列表" pushes (with the one story) from the library screens and
    // from the catalogue's list screens, and what the local stories screen's batch "添加到" pushes (with
    // the ticked stories). Called once where the app starts; again is harmless.
    static void registerListChooser();

    // The one story to add; used while selectStoryList is empty.
    const std::shared_ptr<MWAStory>& story() const { return story_; }
    void setStory(std::shared_ptr<MWAStory> story) { story_ = std::move(story); }
    // The stories of a batch add, in the order they are offered to the list.
    const Stories& selectStoryList() const { return selectStoryList_; }
    void setSelectStoryList(Stories stories) { selectStoryList_ = std::move(stories); }

    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    std::shared_ptr<MWAStory> story_;
    Stories selectStoryList_;
};

// MWEducationCustomListController: the same chooser for the course screens; the bottom bar is hidden while
// it is shown. Main thread only.
class MWEducationCustomListController : public MWCustomListChooseController {
public:
    MWEducationCustomListController();
};
