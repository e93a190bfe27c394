#include "app/recording/screens/MWRecordComfirmMenuView.h"

#include "app/recording/MWRecordBgMusicAction.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

std::shared_ptr<MWRecordComfirmMenuView> MWRecordComfirmMenuView::create(const ui::Rect& frame) {
    auto view = std::make_shared<MWRecordComfirmMenuView>(frame);
    view->build();
    return view;
}

void MWRecordComfirmMenuView::build() {
    setPagingEnabled(false);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    std::vector<MWRecordBgMusicData> musics;
    MWRecordBgMusicAction::getLocalMusic(musics);
    std::weak_ptr<MWRecordComfirmMenuView> weak =
        std::static_pointer_cast<MWRecordComfirmMenuView>(shared_from_this());
    // Each music is its picture with its name under it: the button holds both (a tap on the name chooses
    // too), the name in a label of its own, since a title beside a picture as wide as the button has no room.
    auto add = [&](int number, const std::string& picture, const std::string& label) {
        auto b = std::make_shared<ui::Button>(ui::Rect(5 + number * kStep, 2, kStep - 5, 76));
        b->setTag(kBaseTag + number);
        b->setImageNamed(picture);
        b->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
        b->setContentVerticalAlignment(ui::ContentVerticalAlignment::Top);
        b->setAccessibilityLabel(label);
        auto name = std::make_shared<ui::Label>(ui::Rect(0, 58, kStep - 5, 18));
        name->setText(label);
        name->setFont(ui::Font::system(14));
        name->setTextColor(ui::Color{0.4, 0.349, 0.31, 1});
        name->setTextAlignment(ui::TextAlignment::Left);
        name->setUserInteractionEnabled(false);
        b->addSubview(name);
        b->addHandler(ui::ControlEventTouchUpInside, [weak, number](ui::Control&) {
            if (auto self = weak.lock()) self->tapMusic(number);
        });
        addSubview(b);
        buttons_.push_back(b);
        labels_.push_back(name);
    };
    add(0, "bg_music_selected0", "原声");
    for (size_t i = 0; i < musics.size(); ++i) {
        const std::string key = std::to_string(i + 1);
        const std::string picture =
            ui::Image::existsNamed("bg_music" + key) ? "bg_music" + key : "bg_music_default";
        add(int(i + 1), picture, musics[i].name.value_or(""));
    }
    setContentSize(ui::Size{60 + kStep * double(musics.size()), 80});
}

std::shared_ptr<ui::Button> MWRecordComfirmMenuView::buttonForMusic(int number) const {
    for (const auto& b : buttons_) {
        if (b->tag() == kBaseTag + number) return b;
    }
    return nullptr;
}

void MWRecordComfirmMenuView::tapMusic(int number) {
    if (auto d = functionDelegate_.lock()) d->setBgMusic(number);
}
