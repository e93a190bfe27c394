#pragma once
// MWOneBookStoryActionsBridge: the album story actions as the album story list (MWOneBookStorysController
// and its subclasses) reaches them. Installed once where the app starts:
//
//     MWOneBookStoryActionsBridge::install();      // every album screen's menus and batch row work
//
// Each screen gets its own MWOneBookStoryActions (its menu, its delayed reload), made on the screen's
// first action and dropped once the screen is gone. The screen lends the actions its fields through
// MWOneBookStoryActionsBridge::ScreenHost.
//
// Main thread only.
#include <memory>
#include <vector>

#include "app/catalogue/MWOneBookStoryActions.h"
#include "app/catalogue/MWOneBookStorysController.h"

class MWOneBookStoryActionsBridge : public MWAlbumStoryActions {
public:
    // The album screen's fields and operations as the actions see them (the screen is not retained).
    class ScreenHost : public MWOneBookStoryActionsHost {
    public:
        explicit ScreenHost(std::weak_ptr<MWOneBookStorysController> screen) : screen_(std::move(screen)) {}
        bool isVideo() const override;
        std::string bookTitle() const override;
        bool isCollectionList() const override;
        const MWCacheArray& itemArray() const override;
        size_t loadedItemCount() const override;
        int64_t netCount() const override;
        bool isGetAll() const override;
        void setIsGetAll(bool v) override;
        void reloadTableViewDataSource() override;
        void cancelAction() override;
        void reloadTable() override;
        void setDownloadAllTitle(const std::string& title) override;
        void pushViewController(const std::shared_ptr<ui::ViewController>& controller) override;

    private:
        std::weak_ptr<MWOneBookStorysController> screen_;
    };

    // Makes the bridge the album screens' actions.
    static void install();

    // The actions of this screen (made on first use).
    std::shared_ptr<MWOneBookStoryActions> actionsFor(MWOneBookStorysController& screen);

    void onePress(MWOneBookStorysController& screen, const std::shared_ptr<MWAStory>& story) override;
    void getMoreStory(MWOneBookStorysController& screen) override;
    void allLove(MWOneBookStorysController& screen) override;
    void hasGetAllInfo(MWOneBookStorysController& screen) override;
    void updateProgress(MWOneBookStorysController& screen) override;
    void checkAllDownLoadButtonEnable(MWOneBookStorysController& screen) override;

private:
    struct Entry {
        std::weak_ptr<MWOneBookStorysController> screen;
        std::shared_ptr<ScreenHost> host;
        std::shared_ptr<MWOneBookStoryActions> actions;
    };
    std::vector<Entry> entries_;
};
