// The application's key routing: which window and which responder a keyboard's typing reaches.
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

// UTF-16 units of the last character of a UTF-8 text (0 for an empty text).
size_t lastCharacterUnits(const std::string& text) {
    size_t start = text.size();
    while (start > 0) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    }
    return utf16Length(text.substr(start));
}

} // namespace

std::shared_ptr<Window> Application::keyInputWindow() const {
    const auto key = keyWindow();
    const auto all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const auto& window = *it;
        // A window that takes no touches (a toast's) takes no keys either.
        if (window->isHidden() || !window->isUserInteractionEnabled()) continue;
        // Dialogs (alerts, action sheets) stand at the alert level in overlay windows of their own.
        if (window == key || window->windowLevel() >= static_cast<double>(WindowLevel::Alert)) return window;
    }
    return nullptr;
}

std::shared_ptr<View> Application::textInputResponder() const {
    const auto window = keyInputWindow();
    auto responder = window ? window->firstResponder() : nullptr;
    if (!responder || !responder->isFirstResponder()) return nullptr;
    if (std::dynamic_pointer_cast<TextField>(responder)) return responder;
    if (auto view = std::dynamic_pointer_cast<TextView>(responder); view && view->isEditable()) return view;
    return nullptr;
}

bool Application::sendText(const std::string& text) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto responder = textInputResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) return field->insertText(text);
    if (auto view = std::dynamic_pointer_cast<TextView>(responder)) return view->insertText(text);
    return false;
}

bool Application::sendKey(Key key) {
    STORYAPP_DCHECK_MAIN_THREAD();
    const auto responder = textInputResponder();
    if (auto field = std::dynamic_pointer_cast<TextField>(responder)) {
        if (key == Key::Backspace) {
            (void)field->deleteBackward();
        } else {
            field->pressReturn();
        }
        return true;
    }
    if (auto view = std::dynamic_pointer_cast<TextView>(responder)) {
        if (key == Key::Backspace) {
            const size_t length = utf16Length(view->text());
            const size_t last = lastCharacterUnits(view->text());
            if (last > 0) (void)view->replaceText({length - last, last}, "");
        } else {
            (void)view->pressReturn();
        }
        return true;
    }
    return false;
}

} // namespace ui
