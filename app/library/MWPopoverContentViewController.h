#pragma once
// MWPopoverContentViewController: the four-row rank-category chooser of the older rank screens, meant to
// be shown in a pop-over. Its view holds the menu background and one MWRankLabel row per category; a tap on
// a row selects that row alone and tells the delegate its index.
//
//     auto chooser = MWPopoverContentViewController::initWithRankCategories(categories);  // name() each
//     chooser->setSelectedIndex(current);
//     chooser->setDelegate(screen);   // not retained
//
// The categories are kept by their names (the chooser reads nothing else of them); rows past the given
// categories stay empty. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/library/MWRankLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class MWPopoverContentViewControllerDelegate {
public:
    virtual ~MWPopoverContentViewControllerDelegate() = default;
    // The row at `index` was tapped (and is now the selected one).
    virtual void didSelectedAtIndex(int32_t index) = 0;
};

class MWPopoverContentViewController : public ui::ViewController {
public:
    static constexpr int kRowCount = 4;
    static constexpr const char* kBackgroundImage = "ranklist_menu_background";
    static ui::Rect backgroundFrame() { return ui::Rect(0, 0, 191, 188); }
    static ui::Rect rowFrame(int index) { return ui::Rect(0, 15 + 40 * index, 191, 40); }

    explicit MWPopoverContentViewController(std::vector<std::string> rankCategoryNames);
    // From any records with a name() (the rank screens' categories).
    template <typename Record>
    static std::shared_ptr<MWPopoverContentViewController>
    initWithRankCategories(const std::vector<std::shared_ptr<Record>>& categories) {
        std::vector<std::string> names;
        for (const auto& category : categories) {
            names.push_back(category ? std::string(category->name()) : std::string());
        }
        return std::make_shared<MWPopoverContentViewController>(std::move(names));
    }

    const std::vector<std::string>& rankCategories() const { return rankCategories_; }
    std::shared_ptr<MWPopoverContentViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MWPopoverContentViewControllerDelegate> d) { delegate_ = std::move(d); }
    int32_t selectedIndex() const { return selectedIndex_; }
    // Selects the row at `index` and no other (none for an index outside the rows); tells nobody.
    void setSelectedIndex(int32_t index);
    // The rows, made when the view loads (null before).
    const std::array<std::shared_ptr<MWRankLabel>, kRowCount>& labels() const { return labels_; }
    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }

    void viewDidLoad() override;

private:
    void rowTapped(int32_t index);

    std::vector<std::string> rankCategories_;
    std::weak_ptr<MWPopoverContentViewControllerDelegate> delegate_;
    int32_t selectedIndex_ = 0;
    std::array<std::shared_ptr<MWRankLabel>, kRowCount> labels_;
    std::shared_ptr<ui::ImageView> backgroundView_;
};
