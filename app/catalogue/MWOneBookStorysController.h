#pragma once
// MWOneBookStorysController: the story list of one album (or collection): the album picture behind a
// transparent table header, a custom navigation bar, the operation view (title, play-all, batch row) and
// the stories, loaded a page at a time as the list scrolls. It is the base of every album-like list; the
// app shows only subclasses, which choose the request (baseAction):
//
//     auto screen = MWOneCategoryController::initWithBook(book);   // album of a category
//     nav->pushViewController(screen, true);                        // hides the platform bar
//
// - An answer is a dictionary (MWCacheDictionary) with "list" (MWListInfo: every story so far and the
//   server's total) and "header" (MWOneBookStoryListHeaderData, or what headerFieldsWithObj of a
//   subclass reads); any other answer gives an empty list and a header without album data.
// - The next page is asked with the id of the last story received (videos included, whether or not they
//   are shown), so pages never overlap while videos are hidden.
// - A failed page keeps what is shown; the error view (with retry) shows only over an empty list.
// - Tapping a story plays the whole list from it through MWPlayerHelper; the playing story is marked and
//   the mark follows "MWPlayerPlaylistIndexChangedNotification".
// - The per-story menu, download-all and add-all belong to the album story actions, installed with
//   setAlbumStoryActions() (nothing happens for them until then).
//
// Thread contract: main thread only. Create with the initialisers (std::make_shared underneath).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/MWBook.h"
#include "app/catalogue/MWOneBookNavBarView.h"
#include "app/catalogue/MWOperationView.h"
#include "app/kit/base/MWBaseActionViewController.h"
#include "app/library/MWOneBookStorysCell.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Timer.h"

class MWAStory;
class MWNewStoryMenuView;
class MWOneBookStorysController;

// The album story actions: the story menu, download-all, add-all and the download-all button's title.
// One implementation is installed at start-up; every method is optional.
class MWAlbumStoryActions {
public:
    virtual ~MWAlbumStoryActions() = default;
    // A cell's menu button.
    virtual void onePress(MWOneBookStorysController& screen, const std::shared_ptr<MWAStory>& story) {
        (void)screen;
        (void)story;
    }
    // The batch row's buttons.
    virtual void getMoreStory(MWOneBookStorysController& screen) { (void)screen; }
    virtual void allLove(MWOneBookStorysController& screen) { (void)screen; }
    // Download-all mode: every page loaded / one more page loaded.
    virtual void hasGetAllInfo(MWOneBookStorysController& screen) { (void)screen; }
    virtual void updateProgress(MWOneBookStorysController& screen) { (void)screen; }
    // After every answer: the download-all button's title.
    virtual void checkAllDownLoadButtonEnable(MWOneBookStorysController& screen) { (void)screen; }
};

// The root view of the album list: every subview added keeps the bar (tag kNavBarTag) in front.
class MWOneBookRootView : public ui::View {
public:
    using ui::View::View;
    void didAddSubview(ui::View& subview) override;
};

class MWOneBookStorysController : public MWVideoContainBaseActionController,
                                  public MWOneBookNavBarDelegate,
                                  public MWOneBookStoryDelete {
public:
    static constexpr int kNavBarTag = 9036;
    static constexpr double kRowHeight = 70.0;
    static constexpr double kPictureHeight = 152.0;
    static constexpr double kHeaderClearHeight = 87.0;
    static constexpr double kBarBackgroundOffset = 130.0;
    static constexpr double kWaitingTop = 24.0;
    static constexpr const char* kDefaultPictureAddress = "bundle://albumDefalutPic.png";

    static void setAlbumStoryActions(std::shared_ptr<MWAlbumStoryActions> actions);
    static std::shared_ptr<MWAlbumStoryActions> albumStoryActions();

    // The initialisers; T is the screen class made (a subclass).
    template <typename T = MWOneBookStorysController>
    static std::shared_ptr<T> initWithAlbumidID(const std::string& albumid, bool isVideo,
                                                const std::string& title) {
        auto screen = std::make_shared<T>();
        screen->setUpWithAlbumidID(albumid, isVideo, title);
        return screen;
    }
    template <typename T = MWOneBookStorysController>
    static std::shared_ptr<T> initWithAlbumidID(uint32_t albumid, bool isVideo, const std::string& title,
                                                uint32_t ageID) {
        auto screen = initWithAlbumidID<T>(std::to_string(albumid), isVideo, title);
        screen->setAgeID(ageID);
        return screen;
    }
    template <typename T = MWOneBookStorysController>
    static std::shared_ptr<T> initWithBook(const std::shared_ptr<MWBook>& book) {
        auto screen = std::make_shared<T>();
        screen->setUpWithBook(*book);
        return screen;
    }
    template <typename T = MWOneBookStorysController>
    static std::shared_ptr<T> initWithStory(const std::shared_ptr<MWAStory>& story) {
        auto screen = std::make_shared<T>();
        screen->setUpWithStory(*story);
        return screen;
    }

    MWOneBookStorysController(); // ageID = all ages, no picture
    ~MWOneBookStorysController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void retryAction() override;

    // The base list asks the album's stories alone (a plain list reply, which this screen does not show);
    // subclasses return their combined action. The next page starts after lastStoryID().
    std::shared_ptr<MWBaseAction> baseAction() override;
    // The id of the last story received (0 for none).
    uint32_t lastStoryID() const;

    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void didSelectedAtObject(const MWCacheValue& object) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;
    void actionDidSuccess(const std::shared_ptr<MWBaseAction>& action, const MWActionData& data) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void showError(const core::Error& error) override;
    void hasGetAllInfo() override;
    void updateProgress() override;

    // What a header record gives the list: picture, version, name, detail text.
    struct HeaderFields {
        std::string picURL;
        uint32_t picVer = 0;
        std::string name;
        std::string detail;
    };
    // The album header (MWOneBookStoryListHeaderData); subclasses add their own header records.
    virtual std::optional<HeaderFields> headerFieldsWithObj(const MWCacheValue& header);

    // The playing mark: every story's isPlaying follows the shared player's current story.
    void checkAndUpdateIsPlayingStatus();
    // Play all from the first story (the operation view's play button).
    void doPlayCurrentList();
    // The picture's stretch (pulled down) or scroll (pushed up) for the content offset.
    void updateImg();
    // Cancels a pending delayed table reload.
    void cancel();
    // Reloads the table after `seconds` (one pending at a time).
    void reloadTableLater(double seconds);

    // MWOneBookNavBarDelegate
    void oneBookBackDidClicked() override;
    void msgClicked() override {}
    // MWOneBookStoryDelete: the cell's menu button (the album story actions).
    void onePress(const std::shared_ptr<MWAStory>& story) override;
    // The batch row's buttons (the album story actions).
    void getMoreStory();
    void allLove();

    // Fields.
    const std::string& albumid() const { return albumid_; }
    void setAlbumid(std::string v) { albumid_ = std::move(v); }
    bool isVideo() const { return isVideo_; }
    void setIsVideo(bool v) { isVideo_ = v; }
    const std::string& bookTitle() const { return bookTitle_; }
    void setBookTitle(std::string v) { bookTitle_ = std::move(v); }
    uint32_t ageID() const { return ageID_; }
    void setAgeID(uint32_t v) { ageID_ = v; }
    const std::string& picURL() const { return picURL_; }
    void setPicURL(std::string v) { picURL_ = std::move(v); }
    uint32_t picVer() const { return picVer_; }
    void setPicVer(uint32_t v) { picVer_ = v; }
    const std::string& intro() const { return intro_; }
    void setIntro(std::string v) { intro_ = std::move(v); }
    uint32_t storyID() const { return storyID_; }
    void setStoryID(uint32_t v) { storyID_ = v; }
    bool isCollect() const { return isCollect_; }
    void setIsCollect(bool v) { isCollect_ = v; }
    bool isNewest() const { return isNewest_; }
    void setIsNewest(bool v) { isNewest_ = v; }
    const std::shared_ptr<MWOneBookNavBarView>& oneBookNavBarView() const { return oneBookNavBarView_; }
    const std::shared_ptr<MWNewStoryMenuView>& menuView() const { return menuView_; }
    void setMenuView(std::shared_ptr<MWNewStoryMenuView> v);
    const std::shared_ptr<MWNetImageView>& imgProfile() const { return imgProfile_; }
    void setImgProfile(std::shared_ptr<MWNetImageView> v) { imgProfile_ = std::move(v); }
    const std::shared_ptr<MWOperationView>& btOpView() const { return btOpView_; }
    void setBtOpView(std::shared_ptr<MWOperationView> v) { btOpView_ = std::move(v); }

    // The album id as a number (0 when the text holds none).
    uint32_t albumNumber() const;

protected:
    void setUpWithAlbumidID(const std::string& albumid, bool isVideo, const std::string& title);
    void setUpWithBook(MWBook& book);
    void setUpWithStory(const MWAStory& story);
    // Keeps the waiting and error views below the bar.
    void placeBelowBar(const ui::ViewPtr& view);

private:
    std::string albumid_;
    bool isVideo_ = false;
    std::string bookTitle_;
    uint32_t ageID_ = 0;
    std::string picURL_;
    uint32_t picVer_ = 0;
    std::string intro_;
    uint32_t storyID_ = 0;
    bool isCollect_ = false;
    bool isNewest_ = false;
    std::shared_ptr<MWOneBookNavBarView> oneBookNavBarView_;
    std::shared_ptr<MWNewStoryMenuView> menuView_;
    std::shared_ptr<MWNetImageView> imgProfile_;
    std::shared_ptr<MWOperationView> btOpView_;
    std::vector<core::ObserverToken> observers_;
    std::unique_ptr<core::Timer> reloadTimer_;
    // What every story row gets, found with the first row: this screen as the rows' delegate, and the
    // rows' default picture (asked for again while the picture cache has none).
    std::weak_ptr<MWOneBookStoryDelete> rowDelegate_;
    ui::ImagePtr rowDefaultIcon_;
};

// The album of a category (and of the "album" deep link): header and stories together.
class MWOneCategoryController : public MWOneBookStorysController {
public:
    static std::shared_ptr<MWOneCategoryController> initWithBook(const std::shared_ptr<MWBook>& book) {
        return MWOneBookStorysController::initWithBook<MWOneCategoryController>(book);
    }
    static std::shared_ptr<MWOneCategoryController>
    initWithAlbumidID(uint32_t albumid, bool isVideo, const std::string& title, uint32_t ageID) {
        return MWOneBookStorysController::initWithAlbumidID<MWOneCategoryController>(albumid, isVideo, title,
                                                                                     ageID);
    }
    std::shared_ptr<MWBaseAction> baseAction() override;
};
