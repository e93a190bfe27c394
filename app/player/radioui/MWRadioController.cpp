/*
 * Builds the radio list screen and carries a choice back to the live radio controller that opened
 * it. createForRadio copies the opener's state into the list; baseAction then supplies the page
 * request, the overrides turn the answer into a header and rows, and didSelectedAtObject handles a
 * chosen row. The header and the rows compare ids with the same currentRadioID_, a copy taken at
 * creation, so a radio started later is marked in a newly created list. A tap on the header or on
 * a radio ends in dismissController.
 */
#include "app/player/radioui/MWRadioController.h"

#include "app/foundation/MWImageEffects.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/player/MWStreamingRadioController.h"
#include "app/player/radio/MWRadioData.h"
#include "app/player/radio/MWnewRadioListAction.h"
#include "app/player/radioui/MWRadioCell.h"
#include "app/player/radioui/MWRadioPlayingViewController.h"
#include "app/protocol/MWNetImageView.h"
#include "app/protocol/transport/MWListInfo.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/Numbers.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"

namespace radio_list_screen {

const ui::Color kDefaultBarColor = ui::Color::rgb(85, 176, 248);
const ui::Color kPlayingBarColor = ui::Color::rgb(181, 219, 250);

} // namespace radio_list_screen

using namespace radio_list_screen;

MWRadioController::MWRadioController(int32_t homeID, const std::string& title)
    : MWRadioController(homeID, title, std::nullopt) {}

MWRadioController::MWRadioController(int32_t homeID, const std::string&, std::optional<ui::Color> color)
    : homeID_(homeID), theTitle_(kTitle), bgColor_(std::move(color)) {
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<MWRadioController>
MWRadioController::createForRadio(const std::shared_ptr<MWStreamingRadioController>& radio) {
    auto list = std::make_shared<MWRadioController>(radio->homeID(), radio->theTitle(), radio->bgColor());
    // This record is a starting value: headerViewWithObj replaces it when the cache holds a live
    // record, and falls back on it when the cache does not.
    list->setRadioData(radio->radioData());
    list->setCurrentRadioID(radio->currentRadioID());
    list->setStreamerCon(radio);
    return list;
}

void MWRadioController::registerScreens() {
    MWStreamingRadioController::radioListOpener() =
        [](const std::shared_ptr<MWStreamingRadioController>& radio) -> std::shared_ptr<ui::ViewController> {
        // createForRadio dereferences its argument, so a null radio is answered here with a null
        // screen.
        return radio ? createForRadio(radio) : nullptr;
    };
    // A story-list radio chosen here goes on to its own playing screen from the live radio's picture.
    MWRadioPlayingViewController::registerOpener();
}

std::shared_ptr<MWRadioController> MWRadioController::self() {
    // shared_from_this needs an object already owned by a shared_ptr, so self() must not be called
    // from the constructors.
    return std::static_pointer_cast<MWRadioController>(shared_from_this());
}

uint32_t MWRadioController::radioIDValue(const std::string& radioID) {
    return static_cast<uint32_t>(core::Numbers::leadingInteger(radioID));
}

// The title is stored as well as set, because viewWillAppear applies theTitle_ again at each
// appearance.
void MWRadioController::setTheTitle(const std::string& title) {
    theTitle_ = title;
    setTitle(theTitle_);
}

// ---- Screen ----

void MWRadioController::viewDidLoad() {
    MWBaseActionViewController::viewDidLoad();
    tableView()->setBackgroundColor(ui::Color::rgb(247, 245, 241));
}

void MWRadioController::viewWillAppear(bool animated) {
    MWBaseActionViewController::viewWillAppear(animated);
    setTitle(theTitle_);
    // A solid 320 x 44 picture colours the bar, in the default blue when the list was given no
    // colour. Since this runs at each appearance, a new bgColor_ or theTitle_ is picked up the
    // next time the screen appears.
    setNavBarTitle(theTitle_,
                   MWImageEffects::imageWithColor(bgColor_.value_or(kDefaultBarColor), ui::Size{320, 44}));
    setLeftItemButtonWithImgName("nav_back_downward.png", ui::Rect(0, 9, 50, 28), self(),
                                 &MWRadioController::dismissController);
}

void MWRadioController::dismissController() {
    STORYAPP_DCHECK_MAIN_THREAD();
    dismissViewController(true);
}

void MWRadioController::playStreamRadio() {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (auto radio = streamerCon()) {
        radio->playStreamRadio();
    }
    dismissController();
}

// ---- The list ----

std::shared_ptr<MWBaseAction> MWRadioController::baseAction() {
    // While an action is current it is handed back unchanged, so asking again during a request
    // does not build a second one.
    if (!currentAction()) {
        const auto& shown = receivedItems();
        // 0 asks for the first page. With radios 31, 32 and 33 shown, the request carries the
        // count 3 and the last id 33, so the answer continues after 33.
        int32_t lastID = 0;
        if (!shown.empty()) {
            if (auto last = shown.back().as<MWRadioData>()) {
                lastID = static_cast<int32_t>(radioIDValue(last->radioID()));
            }
        }
        auto action = std::make_shared<MWnewRadioListAction>(homeID_, static_cast<int32_t>(shown.size()),
                                                             lastID, MWRadioData::kStoryListRadios);
        action->setActionDelegate(std::weak_ptr<MWBaseActionDelegate>(self()));
        setBaseAction(action);
    }
    return currentAction();
}

MWRadioController::SharedItems MWRadioController::tableViewArrayWithObj(const MWActionData& data) {
    auto list = data.as<MWListInfo>();
    return list ? list->sharedResult() : nullptr;
}

uint32_t MWRadioController::tableViewCountWithObj(const MWActionData& data) {
    auto list = data.as<MWListInfo>();
    // The sign is tested before the cast, since -1 would otherwise become 4294967295 rows.
    return list && list->countInNet() > 0 ? static_cast<uint32_t>(list->countInNet()) : 0;
}

ui::ViewPtr MWRadioController::sectionView(const std::string& text) {
    auto strip = ui::make<ui::View>(ui::Rect(0, 0, 320, 25));
    strip->setBackgroundColor(ui::Color::rgb(233, 231, 226));
    auto label = ui::make<ui::Label>(ui::Rect(12, 3, 320, 20));
    label->setFont(ui::Font::system(15));
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    strip->addSubview(label);
    return strip;
}

ui::ViewPtr MWRadioController::headerViewWithObj(const MWActionData&) {
    // The live record comes from the cache, not from the answer passed in. With no cached list, an
    // empty one or a first entry of another type, radioData_ keeps what it had, which may be null.
    if (auto live = MWnewRadioListAction::cachedList(homeID_, MWRadioData::kLiveRadio)) {
        if (!live->result().empty()) {
            if (auto first = live->result().front().as<MWRadioData>()) {
                radioData_ = first;
            }
        }
    }
    auto header = ui::make<ui::View>(ui::Rect(0, 0, 320, kHeaderHeight));
    header->setBackgroundColor(ui::Color::rgb(247, 247, 245));
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The recogniser sits on the whole header and is added before the record is looked at, so the
    // live stream can be started even when no record is known.
    tap->addTarget(self(), &MWRadioController::playStreamRadio);
    header->addGestureRecognizer(tap);

    header->addSubview(sectionView("新版直播电台"));
    auto older = sectionView("旧版电台");
    // The second strip is aligned to the bottom: 130 - 25 puts it at y 105, directly above the
    // first row.
    older->setFrame(ui::Rect(0, kHeaderHeight - older->frame().height(), 320, older->frame().height()));
    header->addSubview(older);

    auto icon = std::make_shared<MWNetImageView>(ui::Rect(9, 34, 65, 65));
    icon->setBackgroundColor(ui::Color::clear());
    // The bundled picture is set outside the record check, so the icon is not blank when there is
    // no URL to load.
    icon->setDefaultImage(ui::Image::named("radio_radio.png"));
    icon->setImageNamed("radio_radio.png");
    header->addSubview(icon);
    if (radioData_) {
        icon->setUrlPath(radioData_->radioIconURL());
        auto title = ui::make<ui::Label>(ui::Rect(84, 29, 320, 40));
        title->setFont(ui::Font::system(16));
        title->setBackgroundColor(ui::Color::clear());
        title->setText(radioData_->radioTitle());
        header->addSubview(title);
        auto description = ui::make<ui::Label>(ui::Rect(84, 55, 214, 40));
        description->setNumberOfLines(2);
        description->setFont(ui::Font::system(11));
        description->setTextColor(ui::Color::rgb(155, 155, 156));
        description->setBackgroundColor(ui::Color::clear());
        description->setText(radioData_->radioDes());
        header->addSubview(description);
        if (radioIDValue(radioData_->radioID()) == currentRadioID_) {
            // From y 25, 80 points reach y 105, which fills the gap between the two strips
            // exactly.
            auto playing = ui::make<ui::View>(ui::Rect(0, 25, 4, 80));
            playing->setBackgroundColor(kPlayingBarColor);
            header->addSubview(playing);
        }
    }
    return header;
}

std::shared_ptr<ui::TableViewCell>
MWRadioController::tableViewCellForRowAtIndexPath(const ui::IndexPath&, const std::string& cellIdentifier) {
    return std::make_shared<MWRadioCell>(ui::TableViewCellStyle::Default, cellIdentifier);
}

void MWRadioController::updateTableViewCell(ui::TableViewCell& cell, const MWCacheValue& object) {
    auto row = dynamic_cast<MWRadioCell*>(&cell);
    auto radio = object.as<MWRadioData>();
    if (!row || !radio) {
        return;
    }
    row->drawCell(radio);
    // The bar is set both ways on each update, because a reused cell may still show it: a cell
    // drawn for playing radio 32 has to lose it when it is filled with 33.
    row->playingView()->setHidden(radioIDValue(radio->radioID()) != currentRadioID_);
}

void MWRadioController::didSelectedAtObject(const MWCacheValue& object) {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto radio = object.as<MWRadioData>();
    if (!radio) {
        return;
    }
    MWStatHelper::reportEvent("MWSubStat_4_3_OneRadioClicked", radio->radioID());
    if (radio->isNew()) {
        // The mark lives in two places and both are cleared: the stored one for later answers, and
        // the loaded record for the redraw below.
        MWUtilityClass::setBookIsOld(MWRadioData::newMarkKey(radio->radioID()));
        radio->setIsNew(false);
        // The row shows the change at once.
        const auto& items = itemArray();
        // The row number is not passed in, so it is found by the object's identity. A row whose
        // cell is null or of another type fails the cast and is passed over.
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].identity() != object.identity()) {
                continue;
            }
            auto cell = tableView()->cellForRowAtIndexPath(ui::IndexPath{0, static_cast<int>(i)});
            if (auto row = std::dynamic_pointer_cast<MWRadioCell>(cell)) {
                row->drawCell(radio);
            }
        }
    }
    if (auto live = streamerCon()) {
        // The id goes through the same conversion as the playing bars, so the radio started and
        // the row marked in the next list agree. currentRadioID_ is not updated, as this list is
        // about to close.
        live->playNormalRadioWithRadioID(static_cast<int32_t>(radioIDValue(radio->radioID())));
        live->setTheTitle(radio->radioTitle());
    }
    dismissController();
}
