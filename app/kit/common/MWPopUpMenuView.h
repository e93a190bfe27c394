#pragma once
// MWPopUpMenuView: the bubble of icon buttons that the older story lists open under (or above) a row:
// download, like, add to a custom list, view the album and delete. Which buttons show depends on the
// screen that hosts the list and on whether the story is a video; their states (already stored, liked,
// album known) come from the local library. Taps go to the delegate; liking and unliking is done here
// through the library manager.
//
// Menu types (chosen by popMenuShow from the hosting screen): 1 catalogue lists, 2 local stories,
// 3 play history, 4 favourites, 5 (given only by a caller) download, like and add-to-list, 6 a custom
// list's detail.
//
// Usage: the list screen makes the bubble with the frame (0, y, 320, 58), sets isShowUP, story,
// storyImage and delegate, adds it to its table view and sends popMenuShow; it removes the bubble itself.
// Ownership: the table view holds the bubble; the delegate is not retained. Main thread only.
//
// The hosting screens and the library managers belong to the library, above this view: the bubble reaches
// them through library(), which the root sets at launch (installKitHooks in app/shell/wiring).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MWAStory;

// Every method is optional (empty by default).
class MWPopMenuDelegate {
public:
    virtual ~MWPopMenuDelegate() = default;
    virtual void popMenuDownload(const std::shared_ptr<MWAStory>& story, const ui::ImagePtr& image) {
        (void)story;
        (void)image;
    }
    virtual void popMenuFavorite(const std::shared_ptr<MWAStory>& story) { (void)story; }
    virtual void popMenuAddTo(const std::shared_ptr<MWAStory>& story) { (void)story; }
    virtual void popMenuAlbumInfo(const std::shared_ptr<MWAStory>& story) { (void)story; }
    virtual void popMenuDelete(const std::shared_ptr<MWAStory>& story) { (void)story; }
};

class MWPopUpMenuView : public ui::View {
public:
    // View tags of the parts, in the order of the buttons from left to right.
    enum Tag : int {
        kDownloadTag = 600,
        kFavoriteTag = 601,
        kAddToTag = 602,
        kAlbumInfoTag = 603,
        kDeleteTag = 604,
        kBackgroundTag = 605,
    };
    static constexpr double kButtonSize = 50;

    // What the bubble asks of the story library. Unset: every host is a catalogue list (type 1), a
    // download never marks the story as local, and the like button does nothing.
    struct Library {
        // The menu type of the screen that hosts the list (1 when it is none of the library's lists).
        std::function<int32_t(const std::shared_ptr<ui::ViewController>& host)> menuTypeOfHost;
        // Whether the download engine keeps or downloads the story.
        std::function<bool(const std::shared_ptr<MWAStory>& story)> isInMyStoryList;
        // The library manager's like and unlike (false: refused, as when the favourites are full).
        std::function<bool(const std::shared_ptr<MWAStory>& story)> addStoryFavorite;
        std::function<bool(const std::shared_ptr<MWAStory>& story)> removeFavorite;
    };
    static Library& library();

    // The bubble with its background and five buttons (laid out by drawPopMenu).
    static std::shared_ptr<MWPopUpMenuView> initWithFrame(const ui::Rect& frame);

    explicit MWPopUpMenuView(const ui::Rect& frame);

    // Chooses the menu type from the screen whose view holds the list (the superview of the bubble's
    // superview) and draws the bubble for it.
    void popMenuShow();
    // Sizes the bubble for the type, lays out its buttons and sets their states from the library.
    void drawPopMenu(int32_t type);

    void downloadPressed(ui::Button& sender);
    void favoritePressed(ui::Button& sender);
    void addToPressed(ui::Button& sender);
    void albumInfoPressed(ui::Button& sender);
    void deletePressed(ui::Button& sender);

    std::shared_ptr<MWPopMenuDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWPopMenuDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<MWAStory>& story() const { return story_; }
    void setStory(std::shared_ptr<MWAStory> story) { story_ = std::move(story); }
    const ui::ImagePtr& storyImage() const { return storyImage_; }
    void setStoryImage(ui::ImagePtr image) { storyImage_ = std::move(image); }
    int32_t albumId() const { return albumId_; }
    void setAlbumId(int32_t albumId) { albumId_ = albumId; }
    bool isShowUP() const { return isShowUP_; }
    void setIsShowUP(bool up) { isShowUP_ = up; }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }

    std::shared_ptr<ui::Button> button(Tag tag) const;
    const std::shared_ptr<ui::ImageView>& backgroundView() const { return background_; }
    // The tags of the buttons shown, left to right.
    std::vector<int> shownButtonTags() const;

private:
    void createSubviews();
    std::shared_ptr<ui::Button> addButton(Tag tag, const char* image, const char* selectedImage,
                                          void (MWPopUpMenuView::*action)(ui::Button&));

    bool isShowUP_ = false;
    std::weak_ptr<MWPopMenuDelegate> delegate_;
    std::shared_ptr<MWAStory> story_;
    ui::ImagePtr storyImage_;
    int32_t albumId_ = 0;
    int32_t type_ = 0;
    std::shared_ptr<ui::ImageView> background_;
    std::vector<std::shared_ptr<ui::Button>> buttons_; // in tag order
};
