/*
 * Builds a form from a list of field descriptions and hands itself to the owner's handlers when a
 * bar button is pressed. viewDidLoad makes a text field for each description and keeps it by key;
 * formValues later reads these fields back. The owner has to set the handlers, since a button
 * without one does nothing.
 */
#include "app/community/relay/RelayFieldsForm.h"

#include "app/community/relay/RelaySharer.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"

RelayFieldsForm::RelayFieldsForm(std::vector<RelayFormField> fields, std::string caption,
                                 std::string submitTitle)
    : fields_(std::move(fields)), caption_(std::move(caption)), submitTitle_(std::move(submitTitle)) {}

void RelayFieldsForm::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::whiteColor());
    navigationItem()->setTitle(caption_);
    const double width = view()->bounds().size.width;
    double y = 20;
    // Rows are 44 apart, so the fields start at 20, 64 and 108; at a view width of 320 a text
    // field is 210 wide and leaves 10 at the right.
    for (const auto& field : fields_) {
        auto label = std::make_shared<ui::Label>(ui::Rect{10, y, 90, 31});
        label->setText(RelayLocalized(field.label));
        view()->addSubview(label);
        auto text = std::make_shared<ui::TextField>(ui::Rect{100, y, width - 110, 31});
        text->setBorderStyle(ui::TextBorderStyle::RoundedRect);
        text->setSecureTextEntry(field.secure);
        text->setText(field.value);
        view()->addSubview(text);
        textFields_[field.key] = text;
        y += 44;
    }

    // The form owns the bar items through its navigation item, so strong captures here would make
    // a cycle and the form would not be freed.
    std::weak_ptr<RelayFieldsForm> weak = std::static_pointer_cast<RelayFieldsForm>(shared_from_this());
    auto cancelItem = std::make_shared<ui::BarButtonItem>(RelayLocalized("Cancel"));
    cancelItem->setHandler([weak](ui::BarButtonItem&) {
        if (auto form = weak.lock()) form->cancel();
    });
    navigationItem()->setLeftBarButtonItem(cancelItem);
    auto submitItem = std::make_shared<ui::BarButtonItem>(RelayLocalized(submitTitle_));
    submitItem->setHandler([weak](ui::BarButtonItem&) {
        if (auto form = weak.lock()) form->submit();
    });
    navigationItem()->setRightBarButtonItem(submitItem);
}

std::shared_ptr<ui::TextField> RelayFieldsForm::fieldNamed(const std::string& key) const {
    auto it = textFields_.find(key);
    return it == textFields_.end() ? nullptr : it->second;
}

std::map<std::string, std::string> RelayFieldsForm::formValues() const {
    std::map<std::string, std::string> values;
    for (const auto& field : fields_) {
        auto text = fieldNamed(field.key);
        // Before viewDidLoad there are no text fields, so the initial value is returned.
        values[field.key] = text ? text->text() : field.value;
    }
    return values;
}

void RelayFieldsForm::cancel() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Copied: the handler may release this form.
    auto self = std::static_pointer_cast<RelayFieldsForm>(shared_from_this());
    if (auto handler = cancel_) handler(*self);
}

// As in cancel, the handler is copied and the form held, so the handler may be replaced or the
// form let go while it runs.
void RelayFieldsForm::submit() {
    STORYAPP_DCHECK_MAIN_THREAD();
    auto self = std::static_pointer_cast<RelayFieldsForm>(shared_from_this());
    if (auto handler = submit_) handler(*self);
}
