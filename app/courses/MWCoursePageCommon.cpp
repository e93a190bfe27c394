/*
 * Builds and updates a two-section course table from the course and stories the calling page
 * passes in, keeping no state of its own. The page asks for counts, heights and cells, and
 * cellForRow() hands the card view back through personView so that later calls can refresh it. Row
 * states are pushed separately onto cells that already exist. The numbering must agree across
 * these functions: row i of section 1 is story i.
 */
#include "app/courses/MWCoursePageCommon.h"

#include <string>

#include "app/community/MWShareView.h"
#include "app/courses/MWEducationPlayCell.h"
#include "app/courses/MWEducationPlayPersonView.h"
#include "app/courses/MWSectionHeaderView.h"
#include "app/player/MWPlayerManager.h"
#include "app/statistics/MWStatHelper.h"
#include "platform/core/ThreadChecker.h"

namespace mwcourse_page {

namespace {
constexpr const char* kCardCellIdentifier = "firstCell";
} // namespace

int numberOfSections(const Stories& stories) {
    return stories.empty() ? 1 : 2;
}

int numberOfRows(int section, const Stories& stories) {
    return section == 0 ? 1 : static_cast<int>(stories.size());
}

double heightForRow(const ui::IndexPath& ip) {
    return ip.section == 0 ? kCardRowHeight : kStoryRowHeight;
}

double heightForHeader(int section) {
    return section == 1 ? kSectionHeaderHeight : 0;
}

ui::ViewPtr headerView(int section) {
    return section == 1 ? MWSectionHeaderView::storyListHeader(kSectionHeaderHeight) : nullptr;
}

std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const ui::IndexPath& ip,
                                              const std::shared_ptr<MWCourse>& course, const Stories& stories,
                                              std::shared_ptr<MWEducationPlayPersonView>& personView,
                                              const std::weak_ptr<MWEducationClickDelegate>& clickDelegate,
                                              const std::weak_ptr<MWEducationPlayDelegate>& playDelegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (ip.section == 0) {
        auto cell = table.dequeueReusableCell(kCardCellIdentifier);
        // The card is built only together with its cell, so both live on under reuse. A second new
        // cell would put its own card into personView, and the earlier card would no longer be
        // refreshed.
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCardCellIdentifier);
            cell->setBackgroundColor(ui::Color::clear());
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            personView = MWEducationPlayPersonView::initWithFrame(ui::Rect(0, 0, 320, kCardRowHeight));
            personView->setFunctionDelegate(clickDelegate);
            cell->contentView()->addSubview(personView);
        }
        // Null when a reused cell arrives but the caller holds no card; the cell is then returned
        // as it was.
        if (personView) {
            personView->setCourse(course);
            personView->refreshView();
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<MWEducationPlayCell>(
        table.dequeueReusableCell(MWEducationPlayCell::kReuseIdentifier));
    // The cast yields null for a missing cell and for one of another type, so both lead to a new
    // cell. The delegate is set only here, while drawRow() runs for new and reused cells alike,
    // because a reused one still shows its former row.
    if (!cell) {
        cell = std::make_shared<MWEducationPlayCell>(ui::TableViewCellStyle::Default,
                                                     MWEducationPlayCell::kReuseIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setFunctionDelegate(playDelegate);
    }
    cell->drawRow(ip.row, stories);
    return cell;
}

void showPlayingRowState(ui::TableView* table, const MWEducationStoryPlayer& stories) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto state = stories.audioState();
    // A negative index names no row, so it is ruled out before the index path is built.
    if (!state || !table || stories.playIndex() < 0) return;
    auto cell = std::dynamic_pointer_cast<MWEducationPlayCell>(
        table->cellForRowAtIndexPath(ui::IndexPath{1, stories.playIndex()}));
    if (cell) {
        cell->setAudioState(*state);
        cell->updateAudioState();
    }
}

void resetStoryRows(ui::TableView& table, size_t count) {
    STORYAPP_DCHECK_MAIN_THREAD();
    for (size_t i = 0; i < count; ++i) {
        auto cell = std::dynamic_pointer_cast<MWEducationPlayCell>(
            table.cellForRowAtIndexPath(ui::IndexPath{1, static_cast<int>(i)}));
        // Rows without a cell are passed over, so count may exceed the rows that have one.
        if (cell) {
            cell->setAudioState(0);
            cell->updateAudioState();
        }
    }
}

void showSharePanel(const std::weak_ptr<MWShareViewDelegate>& delegate) {
    STORYAPP_DCHECK_MAIN_THREAD();
    MWStatHelper::reportEvent("MWStat_4_4_education_share");
    auto panel = MWShareView::sharedInstance();
    panel->modifyItems();
    // The panel is shared between its users, so the delegate is set on each opening, before the
    // panel shows; otherwise a former user's delegate would stay in place.
    panel->setShareDelegate(delegate);
    panel->show();
}

void quietMainPlayers() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto manager = MWPlayerManager::sharedInstance();
    if (manager->controler_play_mode() != MWPlayerManager::PlayModeContestEntry) {
        manager->pauseBtPlayer();
        manager->goodSoundPlayer();
        manager->setPlayingStoryId(std::string("0"));
    }
}

} // namespace mwcourse_page
