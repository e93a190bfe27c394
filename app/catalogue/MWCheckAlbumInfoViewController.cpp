#include "app/catalogue/MWCheckAlbumInfoViewController.h"

#include "app/catalogue/MWAlbumActions.h"

std::shared_ptr<MWBaseAction> MWCheckAlbumInfoViewController::baseAction() {
    if (!currentAction()) {
        auto action = std::make_shared<MWCheckAlbumInfoAction>(
            albumNumber(), ageID(), lastStoryID(), isVideo(), picURL(), picVer(), bookTitle(), storyID());
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(
            std::static_pointer_cast<MWOneBookStorysController>(shared_from_this())));
        setBaseAction(action);
    }
    return currentAction();
}
