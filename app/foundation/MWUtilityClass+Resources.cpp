// MWUtilityClass: resource addresses and pictures.
#include "app/foundation/MWResourcePathCode.h"
#include "app/foundation/MWUtilityClass.h"
#include "app/foundation/MWViewCategories.h"
#include "platform/core/Text.h"
#include "platform/media/NowPlaying.h"

namespace {

// Builds and takes apart resource addresses, maps picture kinds to name suffixes and back, and
// makes the default pictures and simple controls. One table of kinds serves both directions:
// getPicSuffix() looks a suffix up by kind, and getTypeFromSuffix() tries the suffixes against the
// end of a name. The default pictures are composed as a tree of views that is never put on screen
// here and then turned into an image by MWViewCategories::screenImage().
struct PicKind {
    int type;
    const char* suffix;
};

// Kind -> suffix.
constexpr PicKind kPicKinds[] = {
    {1, "_home"},
    {2, "_newStoryIntroIcon"},
    {3, "_newStoryIcon"},
    {4, "_collectionIcon"},
    {5, "_age_categoryIcon"},
    {6, "_content_categoryIcon"},
    {7, "_bookIcon"},
    {8, "_storyIcon"},
    {9, "_storyPlayView"},
    {10, "_chosenIntroIcon"},
    {11, "_banner"},
    {12, "_radioIcon"},
    {13, "_categotyIcon"},
    {14, "_riddle_header_icon"},
    {15, "_riddle_icon"},
    {16, "_riddle_answer_pic"},
};

// The order in which names are matched against suffixes. "_newStoryIcon" is tried before
// "_newStoryIntroIcon" and "_riddle_icon" after "_riddle_header_icon"; no suffix is the end of another, so
// the order decides nothing but is kept as the stored names were read.
constexpr int kSuffixMatchOrder[] = {11, 1, 3, 4, 5, 6, 8, 9, 2, 10, 12, 13, 7, 14, 15, 16};

// An unknown kind gives an empty text rather than a failure, so getPicSuffix() then returns "" or
// just the version part.
const char* suffixOf(int type) {
    for (const auto& k : kPicKinds) {
        if (k.type == type) {
            return k.suffix;
        }
    }
    return "";
}

bool resourceNameEndsWith(const std::string& s, const std::string& end) {
    // The size test must come first: the subtraction is unsigned and would wrap around for a name
    // shorter than the suffix.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void removeAll(std::string& s, const std::string& what) {
    // An empty text is found at every position and erasing it changes nothing, so the loop below
    // would never end.
    if (what.empty()) {
        return;
    }
    size_t pos = 0;
    // The search goes on from the same position, because the erase has moved the following text
    // there.
    while ((pos = s.find(what, pos)) != std::string::npos) {
        s.erase(pos, what.size());
    }
}

} // namespace

std::optional<std::string>
MWUtilityClass::getUrlWithDomain(const std::optional<std::string>& domain,
                                 const std::optional<std::string>& encryptionString,
                                 const std::optional<std::string>& resourceId) {
    if (!domain || !encryptionString || !resourceId) {
        return std::nullopt;
    }
    // Only the middle segment is unscrambled; the domain and the resource id go in as given,
    // without escaping.
    return "http://" + *domain + "/" + MWResourcePathUnscramble(*encryptionString) + "/" + *resourceId;
}

std::string MWUtilityClass::urlDecryption(const std::string& scrambled) {
    return MWResourcePathUnscramble(scrambled);
}

std::string MWUtilityClass::getEncryptStringFromDecryptString(const std::string& address,
                                                              const std::string& domain,
                                                              const std::string& resourceName) {
    std::string out = address;
    // Once the scheme is gone, "d/p/q/n" with domain "d" and name "n" becomes "p/q/n" and then
    // "p/q". Domain and name must not be empty, or the pattern shrinks to "/" and every slash is
    // removed.
    removeAll(out, "http://");
    removeAll(out, domain + "/");
    removeAll(out, "/" + resourceName);
    return out;
}

std::string MWUtilityClass::getPicSuffix(int type, int picVersion) {
    std::string suffix = suffixOf(type);
    // Kind 11 gives "_banner" at version 10 and "_V12_banner" at version 12. The version stands
    // before the suffix, so getTypeFromSuffix() still recognises versioned names.
    if (picVersion >= 11) {
        return "_V" + std::to_string(picVersion) + suffix;
    }
    return suffix;
}

int MWUtilityClass::getTypeFromSuffix(const std::string& name) {
    // Each number in the order list must also be in kPicKinds: a missing one would give an empty
    // suffix, which every name ends with.
    for (int type : kSuffixMatchOrder) {
        if (resourceNameEndsWith(name, suffixOf(type))) {
            return type;
        }
    }
    return 0;
}

int MWUtilityClass::storyDefaultNameFontSize(const std::string& name) {
    const size_t length = core::utf16Length(name);
    // The integer division drops the fraction: 11 units give 32 and 20 give 18. At 10 units 360 /
    // length is also 36, so the size does not jump at the limit, and an empty name never reaches
    // the division.
    return length > 10 ? static_cast<int>(360 / length) : 36;
}

ui::ImagePtr MWUtilityClass::storyDefaultImageWithName(const std::string& name) {
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 580, 380));
    view->setBackgroundColor(ui::Color::clear());
    auto imageView = std::make_shared<ui::ImageView>(view->bounds());
    imageView->setImageNamed("playerDefault.png");
    view->addSubview(imageView);
    auto label = std::make_shared<ui::Label>(ui::Rect(40, 320, 500, 60));
    label->setFont(ui::Font::boldSystem(storyDefaultNameFontSize(name)));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::rgb(18, 57, 0, 1.0));
    label->setText(name);
    imageView->addSubview(label);
    // Everything must be in the tree before this call, since the image shows the views as they are
    // now.
    return MWViewCategories::screenImage(*view);
}

ui::ImagePtr MWUtilityClass::storyDefaultPictureImageWithName(const std::string& text) {
    auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 580, 380));
    view->setBackgroundColor(ui::Color::rgb(247, 245, 241));
    // Centred across the width: 66.5 + 447 + 66.5 = 580. The picture ends at 24.5 + 291 = 315.5,
    // just above the text that starts at 320.
    auto imageView = std::make_shared<ui::ImageView>(ui::Rect(66.5, 24.5, 447, 291));
    imageView->setImageNamed("default_happy");
    view->addSubview(imageView);
    auto label = std::make_shared<ui::Label>(ui::Rect(0, 320, 580, 40));
    label->setBackgroundColor(ui::Color::clear());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::system(30));
    label->setTextColor(ui::Color::rgb(99, 98, 96));
    label->setText(text);
    label->setUserInteractionEnabled(false);
    view->addSubview(label);
    return MWViewCategories::screenImage(*view);
}

ui::ImagePtr MWUtilityClass::storyDefaultPictureImage() {
    return storyDefaultPictureImageWithName("正在缓冲，请稍后");
}

std::shared_ptr<ui::ImageView> MWUtilityClass::createImageView(const std::string& imageName,
                                                               const ui::Rect& frame) {
    auto view = std::make_shared<ui::ImageView>(frame);
    view->setImageNamed(imageName);
    return view;
}

std::shared_ptr<ui::Button> MWUtilityClass::creatNomarlButton(const ui::Rect& frame,
                                                              const std::string& fileName) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    button->setImageNamed(fileName, ui::ControlStateNormal);
    button->setBackgroundColor(ui::Color::clear());
    return button;
}

std::shared_ptr<ui::Button> MWUtilityClass::creatImageSelectedButton(const ui::Rect& frame,
                                                                     const std::string& baseName) {
    auto button = ui::Button::create(ui::ButtonType::Custom, frame);
    // The base name comes without an extension: "play" leads to "play.png" and "playSelected.png".
    // These are background images, whereas creatNomarlButton() sets the button's own image.
    button->setBackgroundImageNamed(baseName + ".png", ui::ControlStateNormal);
    button->setBackgroundImageNamed(baseName + "Selected.png", ui::ControlStateHighlighted);
    return button;
}

std::shared_ptr<ui::Label> MWUtilityClass::createLabel(const std::string& text, const ui::Rect& frame) {
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    label->setFont(ui::Font::boldSystem(12));
    label->setTextAlignment(ui::TextAlignment::Left);
    return label;
}

void MWUtilityClass::setMediaInfo(const ui::ImagePtr& artwork, const std::optional<std::string>& title,
                                  const std::optional<std::string>& /*artist*/) {
    // Returning before the clearing below keeps the information already shown.
    if (!title) return;
    auto center = media::NowPlayingInfoCenter::defaultCenter();
    if (!center) return;
    center->setNowPlayingInfo(std::nullopt);
    // Starts from an empty record, so nothing of the previous item is carried over; without
    // artwork that field is left unset.
    media::NowPlayingInfo info;
    info.albumTitle = *title;
    if (artwork) info.artwork = artwork;
    center->setNowPlayingInfo(info);
}
