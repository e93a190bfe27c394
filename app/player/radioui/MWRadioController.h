#pragma once
// MWRadioController: the radio list screen, presented modally (in a share navigation controller) from the
// live radio's "更多电台" button. Its header shows the live radio ("新版直播电台"); its rows are the
// story-list radios ("旧版电台", radio type 1), 70 points each, paged by the base list screen. Tapping the
// header starts the live stream; tapping a row switches the live radio controller to that radio (and
// clears the radio's "new" mark, in the row and in "bookFile.plist"). Either way the list closes.
//
//     auto list = MWRadioController::createForRadio(radio);    // home id, colour, record, radio playing
//     nav->pushViewController(list, false);
//     radio->presentViewController(nav, true);
//
// The live radio controller that opened the list is held weakly: a list whose radio is gone only closes.
// The title is always "更多电台", whatever the caller passes.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/kit/base/MWBaseActionViewController.h"
#include "platform/ui/Color.h"

class MWRadioData;
class MWStreamingRadioController;

class MWRadioController : public MWBaseActionViewController {
public:
    static constexpr double kRowHeight = 70;
    static constexpr double kHeaderHeight = 130;
    static constexpr const char* kTitle = "更多电台";

    // initWithHomeData:title: (the title is not used) and initWithHomeDataColor:title:color:.
    MWRadioController(int32_t homeID, const std::string& title);
    MWRadioController(int32_t homeID, const std::string& title, std::optional<ui::Color> color);
    // The list as the live radio opens it: its home id, title and colour, its live record, the radio
    // playing, and the radio itself as the one to switch.
    static std::shared_ptr<MWRadioController>
    createForRadio(const std::shared_ptr<MWStreamingRadioController>& radio);
    // Makes the live radio open this list from its "更多电台" button (start-up, main thread).
    static void registerScreens();

    int32_t homeID() const { return homeID_; }
    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(const std::string& title);
    const std::optional<ui::Color>& bgColor() const { return bgColor_; }
    void setBgColor(std::optional<ui::Color> c) { bgColor_ = std::move(c); }
    std::shared_ptr<MWStreamingRadioController> streamerCon() const { return streamerCon_.lock(); }
    void setStreamerCon(const std::shared_ptr<MWStreamingRadioController>& radio) { streamerCon_ = radio; }
    const std::shared_ptr<MWRadioData>& radioData() const { return radioData_; }
    void setRadioData(std::shared_ptr<MWRadioData> data) { radioData_ = std::move(data); }
    uint32_t currentRadioID() const { return currentRadioID_; }
    void setCurrentRadioID(uint32_t id) { currentRadioID_ = id; }

    // Closes the screen (modal dismissal, animated).
    void dismissController();
    // The live radio's start, then dismissController.
    void playStreamRadio();
    // A 320 x 25 strip showing `text`.
    static ui::ViewPtr sectionView(const std::string& text);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::shared_ptr<MWBaseAction> baseAction() override;
    SharedItems tableViewArrayWithObj(const MWActionData& data) override;
    uint32_t tableViewCountWithObj(const MWActionData& data) override;
    ui::ViewPtr headerViewWithObj(const MWActionData& data) override;
    std::shared_ptr<ui::TableViewCell>
    tableViewCellForRowAtIndexPath(const ui::IndexPath& indexPath,
                                   const std::string& cellIdentifier) override;
    void updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) override;
    void didSelectedAtObject(const MWCacheValue& object) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }

    // A radio id as the radios compare them: the leading decimal number, in 32 bits.
    static uint32_t radioIDValue(const std::string& radioID);

private:
    std::shared_ptr<MWRadioController> self();

    int32_t homeID_;
    std::string theTitle_;
    std::optional<ui::Color> bgColor_;
    std::weak_ptr<MWStreamingRadioController> streamerCon_;
    std::shared_ptr<MWRadioData> radioData_;
    uint32_t currentRadioID_ = UINT32_MAX;
};
