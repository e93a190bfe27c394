#pragma once
// MWEyeCareController: the settings screen "护眼模式" where a parent picks the daily video limit: unlimited,
// 3, 5, 10, or a custom number from 1 to 99. The screen only stores the choice: every accepted choice
// writes the limit ("eyeCareUserSetCount"), a count of 0 ("eyeCarePlayCount") and today
// ("eyeCareRecordDate") to the standard user defaults, so a new limit starts a fresh count for today even
// when the same limit is chosen again. A custom number outside 1 to 99 is refused with the alert
// "设定失败" and stores nothing. Counting and refusing videos are MWUtilityClass::eyeCarePlayCount's.
//
//   auto screen = std::make_shared<MWEyeCareController>();
//   navigationController->pushViewController(screen, true);
//
// Keyboard: the screen moves its view up while the keyboard shows (observeKeyboardNotifications, from
// viewDidLoad until destruction); the notices carry "height" (points) and "duration" (seconds).
//
// Thread contract: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "app/kit/base/MWBaseViewController.h"
#include "app/player/eyecare/MWEyeCareCell.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class MWEyeCareController : public MWBaseViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public MWEyeCareDelegate {
public:
    static constexpr const char* kTitle = "护眼模式";
    // A preset row's selection button answers to this word followed by the row's title ("选择播放3个").
    static constexpr const char* kChooseWord = "选择";
    static constexpr double kRowHeight = 46;
    static constexpr int kRowCount = 5;
    // Stored value of each preset row (rows 0 to 3); the custom row is 4.
    static constexpr int kPresetNums[] = {-1, 3, 5, 10};
    static constexpr int kCustomMin = 1;
    static constexpr int kCustomMax = 99;
    // Keyboard notices the screen follows (user information: "height", "duration").
    static constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
    static constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";

    MWEyeCareController();
    ~MWEyeCareController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& indexPath) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override;

    // MWEyeCareDelegate
    void buttonSelectDelegate(int value) override;
    void textFieldClickedDelegate(const std::string& text) override;

    void showAlert();
    void reloadVisibleCells();
    void observeKeyboardNotifications();
    // Moves the view above a keyboard of `keyboardHeight` points, over `duration` seconds.
    void keyboardWillShow(double keyboardHeight, double duration);
    void keyboardWillHide(double duration);

    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::Label>& setLabel() const { return setLabel_; }
    const std::shared_ptr<ui::Label>& explainLabel() const { return explainLabel_; }
    int num() const { return num_; }
    const std::vector<std::string>& listData() const { return listData_; }
    void setListData(std::vector<std::string> data) { listData_ = std::move(data); }

private:
    // Stores an accepted limit with a fresh count for today.
    void storeLimit(int value);

    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::Label> setLabel_;
    std::shared_ptr<ui::Label> explainLabel_;
    int num_ = -1;
    std::vector<std::string> listData_;
    std::vector<core::ObserverToken> keyboardTokens_;
};
