#include "app/driver/CrawlerInput.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/testing/TestDriver.h"

namespace crawler {

namespace {

// How long the main loop runs after each input: a wheel's snap to its row and the screen's answer to a
// change (a search's suggestions) come within it.
constexpr double kSettleSeconds = 0.8;

size_t characters(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::string points(double distance) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f points", distance);
    return text;
}

// Whether a finger reaches the view at this screen point.
bool reaches(const ui::View& view, ui::Point at) {
    auto hit = ui::Application::shared().viewAtPoint(at);
    return hit && hit->isDescendantOf(view);
}

bool shownAndReachable(const ui::View& view) {
    return ui::TestDriver::isVisible(view) && view.isUserInteractionEnabled() &&
           reaches(view, ui::TestDriver::visibleCenter(view));
}

// The text typed into `view` (a field or an editable text view) and deleted again with Backspace.
template <typename Editable> InputTrial typeInto(const std::shared_ptr<Editable>& view) {
    const bool numbers = [&] {
        if (auto field = std::dynamic_pointer_cast<ui::TextField>(view)) {
            const auto type = field->keyboardType();
            return type == ui::KeyboardType::NumberPad || type == ui::KeyboardType::PhonePad ||
                   type == ui::KeyboardType::NumbersAndPunctuation;
        }
        return false;
    }();
    const std::string text = numbers ? kInputDigits : kInputText;
    InputTrial trial{ui::auditViewPath(*view), "typed \xE3\x80\x8C" + text + "\xE3\x80\x8D", false, ""};
    const bool wasEditing = view->isFirstResponder();
    const std::string before = view->text();
    const bool typed = ui::TestDriver::typeText(view, text);
    const std::string why = ui::TestDriver::lastFailure();
    ui::TestDriver::advance(kSettleSeconds);
    const std::string after = view->text();
    trial.taken = typed && after != before;
    if (!trial.taken) {
        trial.why = typed ? "the text stayed \"" + before + "\"" : why;
    }
    // Put back: the characters that came deleted key by key, the focus as it was.
    if (after.size() > before.size() && after.compare(0, before.size(), before) == 0 &&
        view->isFirstResponder()) {
        for (size_t n = characters(after) - characters(before); n > 0; --n) {
            if (!ui::TestDriver::sendKey(ui::Application::Key::Backspace)) break;
        }
    }
    if (!wasEditing && view->isFirstResponder()) (void)view->resignFirstResponder();
    ui::TestDriver::advance(kSettleSeconds);
    return trial;
}

// The thumb dragged a quarter of the track towards the side with room, then back where it was.
InputTrial dragSlider(const std::shared_ptr<ui::Slider>& slider) {
    InputTrial trial{ui::auditViewPath(*slider), "", false, ""};
    const ui::Rect track = slider->convertRect(slider->bounds(), nullptr);
    auto window = slider->window();
    const ui::Point origin = window ? window->convertPointToSuperview(track.origin) : track.origin;
    const double range = slider->maximumValue() - slider->minimumValue();
    const double fraction = range != 0 ? (slider->value() - slider->minimumValue()) / range : 0;
    const ui::Point thumb{origin.x + track.width() * fraction, origin.y + track.height() / 2};
    const double distance = (fraction <= 0.5 ? 1 : -1) * track.width() / 4;
    trial.what = "dragged the thumb " + points(distance);
    if (!reaches(*slider, thumb)) {
        trial.why = "a finger on the thumb does not reach the slider";
        return trial;
    }
    const float before = slider->value();
    (void)ui::TestDriver::panAt(thumb, {distance, 0}, 4);
    ui::TestDriver::advance(kSettleSeconds);
    trial.taken = std::abs(slider->value() - before) > 1e-6f * std::max(1.0, std::abs(range));
    if (!trial.taken) {
        trial.why = "the value stayed where it was";
        return trial;
    }
    if (slider->window()) {
        (void)ui::TestDriver::panAt({thumb.x + distance, thumb.y}, {-distance, 0}, 4);
        ui::TestDriver::advance(kSettleSeconds);
    }
    return trial;
}

// The wheel dragged by a little more than a row (up, showing later rows, when it can), then back.
InputTrial dragWheel(const std::shared_ptr<ui::ScrollView>& wheel) {
    InputTrial trial{ui::auditViewPath(*wheel), "", false, ""};
    const double before = wheel->contentOffset().y;
    const bool roomBelow = wheel->contentSize().height - (before + wheel->bounds().height()) >= kWheelDrag;
    const double distance = roomBelow ? -kWheelDrag : kWheelDrag;
    trial.what = "dragged the wheel " + points(distance);
    const ui::Point at = ui::TestDriver::visibleCenter(*wheel);
    (void)ui::TestDriver::panAt(at, {0, distance}, 4);
    ui::TestDriver::advance(kSettleSeconds);
    const double moved = wheel->contentOffset().y - before;
    trial.taken = std::abs(moved) >= 1;
    if (!trial.taken) {
        trial.why = "it stayed on its row";
        return trial;
    }
    if (wheel->window() && shownAndReachable(*wheel)) {
        (void)ui::TestDriver::panAt(ui::TestDriver::visibleCenter(*wheel), {0, -distance}, 4);
        ui::TestDriver::advance(kSettleSeconds);
    }
    return trial;
}

// A picker's wheels: the scroll views in a view whose class names it a picker, that scroll up and down.
bool isPicker(const ui::View& view) {
    return view.className().find("Picker") != std::string::npos;
}

void collect(const ui::ViewPtr& view, bool inPicker, std::vector<ui::ViewPtr>& out) {
    if (view->isHidden() || view->alpha() < 0.01) return;
    inPicker = inPicker || isPicker(*view);
    if (std::dynamic_pointer_cast<ui::TextField>(view) || std::dynamic_pointer_cast<ui::Slider>(view)) {
        out.push_back(view);
        return;
    }
    if (auto text = std::dynamic_pointer_cast<ui::TextView>(view); text && text->isEditable()) {
        out.push_back(view);
        return;
    }
    if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view);
        inPicker && scroll && scroll->isScrollEnabled() &&
        scroll->contentSize().height > scroll->bounds().height() + 1) {
        out.push_back(view);
        return;
    }
    for (const auto& sub : view->subviews())
        collect(sub, inPicker, out);
}

} // namespace

std::vector<InputTrial> tryInputs(const ui::ViewPtr& root) {
    std::vector<InputTrial> trials;
    if (!root) return trials;
    root->layoutIfNeeded();
    std::vector<ui::ViewPtr> controls;
    collect(root, false, controls);
    for (const auto& view : controls) {
        // An earlier trial may have changed the screen: each is looked at as it is now.
        if (!view->window() || !shownAndReachable(*view)) continue;
        if (auto field = std::dynamic_pointer_cast<ui::TextField>(view)) {
            if (field->isEnabled()) trials.push_back(typeInto(field));
        } else if (auto text = std::dynamic_pointer_cast<ui::TextView>(view)) {
            trials.push_back(typeInto(text));
        } else if (auto slider = std::dynamic_pointer_cast<ui::Slider>(view)) {
            if (slider->isEnabled()) trials.push_back(dragSlider(slider));
        } else if (auto wheel = std::dynamic_pointer_cast<ui::ScrollView>(view)) {
            trials.push_back(dragWheel(wheel));
        }
    }
    return trials;
}

std::vector<ui::AuditFinding> inputFindings(const std::vector<InputTrial>& trials) {
    std::vector<ui::AuditFinding> out;
    for (const auto& trial : trials) {
        if (trial.taken) continue;
        ui::AuditFinding finding;
        finding.rule = ui::AuditRule::TakesNoInput;
        finding.severity = ui::AuditSeverity::Error;
        finding.viewPath = trial.viewPath;
        finding.reason = trial.what + " through the window: " + trial.why;
        out.push_back(std::move(finding));
    }
    return out;
}

} // namespace crawler
