#pragma once
// MWRadioListenPersonsLabel: the live radio's listener count, behind a small listener mark. A count shows
// as six blanks and the text (room for the mark, drawn at the label's left); no text hides the mark.
//
//     auto label = std::make_shared<MWRadioListenPersonsLabel>(ui::Rect(223, 63, 290, 30));
//     label->setText("12万");    // "      12万", mark shown
//     label->setText("");        // "", mark hidden
//
// Set the text through this class (its setText hides ui::Label's). Thread contract: main thread only.
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWRadioListenPersonsLabel : public ui::Label {
public:
    static constexpr const char* kIconName = "radio_listenPerson.png";
    static constexpr const char* kIndent = "      ";

    explicit MWRadioListenPersonsLabel(ui::Rect frame = {});

    void setText(const std::string& text);
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

private:
    std::shared_ptr<ui::ImageView> imageView_;
};
