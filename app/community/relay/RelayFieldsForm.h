#pragma once
// RelayFieldsForm: the sharing kit's generic form, one labelled text field per field (secret fields
// hidden), titled with a caption, with "Cancel" on the left and a submit button on the right. The sharer
// base uses it as its sign-in form ("Login") and as its generic share form ("Send"); the Weibo sharers
// have forms of their own and never open it.
//
//   auto form = std::make_shared<RelayFieldsForm>(fields, "Login to …", "Login");
//   form->setSubmitHandler([](RelayFieldsForm& f) { … f.formValues() … });
//
// Thread contract: main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// One field of a kit form: the key its value is kept under, its label and whether it is a secret.
struct RelayFormField {
    std::string key;
    std::string label;
    bool secure = false;
    std::string value; // shown when the form opens
};

class RelayFieldsForm : public ui::ViewController {
public:
    using Handler = std::function<void(RelayFieldsForm&)>;

    RelayFieldsForm(std::vector<RelayFormField> fields, std::string caption, std::string submitTitle);

    void viewDidLoad() override;

    void setSubmitHandler(Handler handler) { submit_ = std::move(handler); }
    void setCancelHandler(Handler handler) { cancel_ = std::move(handler); }

    // The text field of a form key (made by viewDidLoad); null for an unknown key.
    std::shared_ptr<ui::TextField> fieldNamed(const std::string& key) const;
    // Every field's text by key (empty texts included).
    std::map<std::string, std::string> formValues() const;
    const std::string& caption() const { return caption_; }
    const std::vector<RelayFormField>& fields() const { return fields_; }

    // What the two bar buttons do.
    void cancel();
    void submit();

private:
    std::vector<RelayFormField> fields_;
    std::string caption_;
    std::string submitTitle_;
    Handler submit_;
    Handler cancel_;
    std::map<std::string, std::shared_ptr<ui::TextField>> textFields_;
};
