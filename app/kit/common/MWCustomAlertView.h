#pragma once
// MWCustomAlertView: the naming alert (new story list, rename a list, name a recording): a system alert
// with text fields stacked under its message, 40 points taller for each field. It also holds the naming
// rules and warning titles that the naming screens apply on every change of the text.
//
// MWAlertView: a system alert that carries user information to its delegate (the platform alert's
// userInfo).
//
// Ownership: alerts live while shown (the application holds them). Main thread only; the rules are pure
// functions, callable from any thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Alert.h"
#include "platform/ui/TextField.h"

class MWCustomAlertView : public ui::AlertView {
public:
    // At most one other button: further titles are ignored.
    MWCustomAlertView(std::string title, std::string message, std::weak_ptr<ui::AlertViewDelegate> delegate,
                      std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    // A null field is ignored; otherwise it gets the rounded border and the placeholder and is added.
    void addTextField(const std::shared_ptr<ui::TextField>& field, const std::string& placeHolder);
    int32_t textFieldCount() const { return textFieldCount_; }

    void layoutSubviews() override;

    // Naming rules. Save is allowed when the name is present, not blank once spaces and tabs are trimmed
    // from both ends, not a duplicate (and, in the second form, without special characters).
    static bool saveBtnState(const std::optional<std::string>& name, bool hasRepeat);
    static bool saveBtnState(const std::optional<std::string>& name, bool hasRepeat, bool includeSpecial);
    // The list naming alert's title (alertTitle:hasRepeat:).
    static std::string alertTitleHasRepeat(bool isNewList, bool hasRepeat);
    // The story or recording naming alert's title (alertTitle:includeSpecial:).
    static std::string alertTitleIncludeSpecial(bool hasRepeat, bool includeSpecial);

private:
    int32_t textFieldCount_ = 0;
};

class MWAlertView : public ui::AlertView {
public:
    using ui::AlertView::AlertView;
};
