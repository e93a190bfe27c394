#include "app/catalogue/MWStoryBookViewController.h"

std::shared_ptr<MWStoryBookViewController>
MWStoryBookViewController::initWithCategoryID(int32_t categoryID, uint32_t ageID, const std::string& title,
                                              bool isVideo) {
    auto screen = std::make_shared<MWStoryBookViewController>();
    screen->categoryID_ = categoryID;
    screen->ageID_ = ageID;
    screen->navTitle_ = title;
    screen->isVideo_ = isVideo;
    return screen;
}

std::shared_ptr<MWStoryBookViewController>
MWStoryBookViewController::initWithCategoryData(const std::shared_ptr<MWCategoryData>& data, uint32_t ageID) {
    auto screen = std::make_shared<MWStoryBookViewController>();
    if (data) {
        screen->navTitle_ = data->title;
        screen->classifyID_ = data->classifyID;
        screen->categoryID_ = data->categoryID;
        screen->type_ = data->type;
        screen->isVideo_ = data->isVideo == 1;
        screen->bgColor_ = data->bgColor;
    }
    screen->ageID_ = ageID;
    return screen;
}

void MWStoryBookViewController::viewWillAppear(bool animated) {
    MWVideoContainBaseActionController::viewWillAppear(animated);
    setNavBarTitle(navTitle_);
}
