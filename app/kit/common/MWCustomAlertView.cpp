/*
 * Lays out an alert with text fields stacked under its message, and decides whether a typed name
 * may be saved and which title to show. addTextField counts and adds each field; layoutSubviews
 * later turns that count and the subview order into the alert's height and positions. The naming
 * rules are static and take the duplicate and special-character findings as flags from the caller.
 */
#include "app/kit/common/MWCustomAlertView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {
std::vector<std::string> firstOnly(std::vector<std::string> titles) {
    if (titles.size() > 1) {
        titles.resize(1);
    }
    return titles;
}

std::string trimBlanks(const std::string& s) {
    auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    // A non-blank character exists here, so end cannot precede begin: "  ab " gives begin 2, end 3
    // and length 2.
    auto end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}
} // namespace

MWCustomAlertView::MWCustomAlertView(std::string title, std::string message,
                                     std::weak_ptr<ui::AlertViewDelegate> delegate,
                                     std::string cancelButtonTitle,
                                     std::vector<std::string> otherButtonTitles)
    : ui::AlertView(std::move(title), std::move(message), std::move(delegate), std::move(cancelButtonTitle),
                    firstOnly(std::move(otherButtonTitles))) {}

void MWCustomAlertView::addTextField(const std::shared_ptr<ui::TextField>& field,
                                     const std::string& placeHolder) {
    if (!field) {
        return;
    }
    ++textFieldCount_;
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setPlaceholder(placeHolder);
    addSubview(field);
    setNeedsLayout();
}

void MWCustomAlertView::layoutSubviews() {
    ui::AlertView::layoutSubviews();
    ui::Rect b = bounds();
    b.size.height += 40.0 * textFieldCount_;
    setBounds(b);
    setCenter(ui::Screen::main().bounds().center());

    double width = b.width();
    double height = b.height();
    double labelBottom = 0;
    int k = 0;
    // labelBottom is the bottom of the last label met so far, so a field lands below only those
    // labels that precede it in subview order.
    for (const auto& sub : subviews()) {
        if (std::dynamic_pointer_cast<ui::ImageView>(sub)) {
            continue;
        }
        if (std::dynamic_pointer_cast<ui::Label>(sub)) {
            labelBottom = sub->frame().y() + sub->frame().height();
        } else if (std::dynamic_pointer_cast<ui::TextField>(sub)) {
            // Each field takes 40 points, 10 of gap and 30 of height: with labelBottom 60, the
            // first starts at 70 and the second at 110.
            sub->setFrame(ui::Rect(10, labelBottom + 10.0 * (k + 1) + 30.0 * k, width - 20, 30));
            ++k;
        } else {
            ui::Rect f = sub->frame();
            f.origin.y = height - 65;
            sub->setFrame(f);
        }
    }
}

bool MWCustomAlertView::saveBtnState(const std::optional<std::string>& name, bool hasRepeat) {
    // Presence is tested first, because dereferencing an empty optional is undefined.
    return name.has_value() && !trimBlanks(*name).empty() && !hasRepeat;
}

bool MWCustomAlertView::saveBtnState(const std::optional<std::string>& name, bool hasRepeat,
                                     bool includeSpecial) {
    return saveBtnState(name, hasRepeat) && !includeSpecial;
}

std::string MWCustomAlertView::alertTitleHasRepeat(bool isNewList, bool hasRepeat) {
    if (hasRepeat) {
        return "故事列表名称已经存在！";
    }
    return isNewList ? "新建故事列表" : "修改列表名称";
}

std::string MWCustomAlertView::alertTitleIncludeSpecial(bool hasRepeat, bool includeSpecial) {
    // The duplicate warning takes precedence when both flags are set.
    if (hasRepeat) {
        return "故事名称已经存在";
    }
    return includeSpecial ? "名称只能设定中文、字母或数字" : "故事命名";
}
