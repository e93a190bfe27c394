#pragma once
// MWOneBookStorysCell: the 70-point story row of the album and collection lists, the search results and
// (through MWMyPageStoryCell) the personal library's lists. A row shows the story's picture inside a frame
// that tells audio from video, the name, the duration, the speaker (optionally after the album name), a
// local mark (downloaded or downloading), the age range on the picture, a playing mark, and the menu
// button at the right end, which hands the row's story to the delegate.
//
//     auto cell = std::make_shared<MWOneBookStorysCell>(ui::TableViewCellStyle::Default, "storyCell");
//     cell->setShowCategoryName(true);   // switches are read at the next drawCell
//     cell->setOneDelegate(screen);      // an MWOneBookStoryDelete; not retained
//     cell->drawCell(story);             // call again on every reuse: it sets every visible part
//
// The one rule: a reused cell shows only what its last drawCell set; the age strip, once made, keeps its
// last text while showAge is off (it stays on the picture, so turn showAge off only on cells that never
// had it on, or redraw with showAge on).
//
// Ownership: the cell keeps the story it last drew; the delegate is not retained. Main thread only.
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/kit/base/MWBaseCell.h"
#include "app/protocol/MWNetImageView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MWAStory;

// The parts of a story row that take no touches: the frame picture around the story picture, the local
// mark, the separator and the three text lines (name, duration, speaker), drawn by one view in the row's
// content view above the story picture (where the frame picture lay). A row is built and torn down for
// every screen of a list, and every view less is a share of its cost. Each part keeps what its own view
// (image view, view, label) would have shown, and the texts are listed as the face's own (ownTexts), so
// that they are found, dumped and audited as labels' texts are. Every change marks the view.
class MWOneBookStorysCellFace : public ui::View {
public:
    // How a text line is drawn: font, colour and alignment. A line's style is one of a few shared ones
    // (every row of a list draws its lines alike), so that a row copies no font.
    struct TextStyle {
        ui::Font font;
        ui::Color color;
        ui::TextAlignment alignment = ui::TextAlignment::Left;
    };
    // One text line, as a one-line label with a clear background would show it (tail truncation).
    class Text {
    public:
        const std::string& text() const { return text_; }
        ui::Rect frame() const { return box_; }
        const ui::Font& font() const { return style_->font; }
        const ui::Color& textColor() const { return style_->color; }
        ui::TextAlignment textAlignment() const { return style_->alignment; }
        // The line as a view's own text (ownTexts).
        ui::ViewText viewText() const;

    private:
        friend class MWOneBookStorysCellFace;
        std::string text_;
        ui::Rect box_;
        const TextStyle* style_ = &defaultTextStyle();
    };
    // The lines, in drawing order.
    enum class TextLine { Name, Duration, Speaker };

    // One picture of the face, as an image view would show it (ScaleToFill for the frame, the given mode
    // for the mark): the picture by name (kept when the bundle has none: drawn as the labelled
    // placeholder), its frame in the row and its alpha (0 or 1: shown or not). The bundle is asked for
    // the picture when it is first needed (a row made for the video frame and drawn with the audio one
    // never looks the video frame up). The name is one of the row's constant names, kept as it is.
    class Picture {
    public:
        const ui::ImagePtr& image() const {
            if (!looked_) {
                image_ = ui::Image::named(std::string(name_));
                looked_ = true;
            }
            return image_;
        }
        std::string_view imageName() const { return name_; }
        ui::Rect frame() const { return frame_; }
        double alpha() const { return alpha_; }
        ui::ContentMode contentMode() const { return mode_; }

    private:
        friend class MWOneBookStorysCellFace;
        // Another name: the picture is looked up again when next drawn.
        void rename(std::string_view name) {
            if (name == name_) return;
            name_ = name;
            image_.reset();
            looked_ = false;
        }
        mutable ui::ImagePtr image_;
        mutable bool looked_ = false;
        std::string_view name_;
        ui::Rect frame_;
        double alpha_ = 1;
        ui::ContentMode mode_ = ui::ContentMode::ScaleToFill;
    };
    // The separator: a line of one colour.
    class Line {
    public:
        ui::Rect frame() const { return frame_; }
        const ui::Color& backgroundColor() const { return color_; }

    private:
        friend class MWOneBookStorysCellFace;
        ui::Rect frame_;
        ui::Color color_;
    };

    explicit MWOneBookStorysCellFace(ui::Rect frame);

    const Picture& border() const { return border_; }
    // `name`: one of the row's constant picture names (kept, not copied).
    void setBorder(const char* name, ui::Rect frame);
    const Picture& localMark() const { return localMark_; }
    void setLocalMark(const char* name, ui::Rect frame, ui::ContentMode mode);
    void setLocalMarkAlpha(double alpha);
    const Line& separator() const { return separator_; }
    void setSeparator(ui::Rect frame, const ui::Color& color);
    // The menu button's picture, drawn as a custom button with that picture, frame and picture insets
    // draws it (centred in the frame, moved by the insets; a missing picture fills the inset frame with
    // its placeholder), over everything else of the face. setMenu shows it; the row hides it when it
    // makes its button, which then draws it (see MWOneBookStorysCell::downloadBtn).
    const Picture& menu() const { return menu_; }
    bool menuShown() const { return menu_.alpha_ > 0; }
    void setMenu(const char* name, ui::Rect buttonFrame, ui::EdgeInsets pictureInsets);
    void setMenuShown(bool shown);
    // Where the menu picture is drawn, in the face (asks the bundle for the picture).
    ui::Rect menuPictureFrame() const;
    const Text& text(TextLine line) const { return texts_[static_cast<size_t>(line)]; }
    // The shared style equal to (font, color, alignment): made the first time it is asked for and kept for
    // the run, so that a row may keep its address (main thread).
    static const TextStyle* sharedTextStyle(const ui::Font& font, const ui::Color& color,
                                            ui::TextAlignment alignment);
    // The line's look, set once when the row is built: a shared style (sharedTextStyle), or its parts.
    void setTextStyle(TextLine line, const TextStyle* shared);
    void setTextStyle(TextLine line, const ui::Font& font, const ui::Color& color,
                      ui::TextAlignment alignment);
    void setText(TextLine line, const std::string& text);
    void setTextFrame(TextLine line, ui::Rect frame);

    const std::type_info* markedDrawingClass() const override { return &typeid(MWOneBookStorysCellFace); }
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
    void describe(std::ostream& out) const override;
    std::vector<ui::ViewText> ownTexts() const override;

private:
    // The style a line has before setTextStyle: the default font, clear, left-aligned (a label's
    // ViewText defaults).
    static const TextStyle& defaultTextStyle();

    Picture border_;
    Picture localMark_;
    Line separator_;
    std::array<Text, 3> texts_;
    // The frame is the button's; menuPictureFrame() places the picture in it.
    Picture menu_;
    ui::EdgeInsets menuInsets_;
};

// Told when the menu button of a story row is pressed. Optional: the default does nothing.
class MWOneBookStoryDelete {
public:
    virtual ~MWOneBookStoryDelete() = default;
    // The story the cell was last drawn with; never null.
    virtual void onePress(const std::shared_ptr<MWAStory>& story) { (void)story; }
};

class MWOneBookStorysCell : public MWBaseCell {
public:
    static constexpr double kRowHeight = 70;
    // Pictures of the row (bundle resources).
    static constexpr const char* kDefaultIconName = "cell_onestory_default.png";
    static constexpr const char* kNoIconAddress = "bundle://storyDefaultIcon.png";
    static constexpr const char* kVideoFrameName = "cell_single_dark_video.png";
    static constexpr const char* kAudioFrameName = "cell_single_edge_audio.png";
    static constexpr const char* kLocalMarkName = "cell_hasInlocal.png";
    static constexpr const char* kPlayingMarkName = "cell_isplaying_icon.png";
    static constexpr const char* kMenuButtonName = "get_more.png";
    static constexpr const char* kMenuLabel = "更多"; // the menu button's accessible name
    // Where the speaker line ends at the latest: 4 points before the menu button (and its picture).
    static constexpr double kSpeakerLineEnd = 266;
    // The menu button's place in the row and its picture's insets.
    static ui::Rect menuButtonFrame() { return ui::Rect(270, 5, 50, 60); }
    static constexpr ui::EdgeInsets kMenuPictureInsets{0, -22, 0, 0};

    // Builds the row for a 320-point width; showLocalFlag on, showAge and showCategoryName off. The
    // picture view's default picture is defaultIcon(), asked for now.
    MWOneBookStorysCell(ui::TableViewCellStyle style, std::string reuseIdentifier);
    // The same with the default picture the caller found (a screen making many rows asks once).
    MWOneBookStorysCell(ui::TableViewCellStyle style, std::string reuseIdentifier, ui::ImagePtr defaultIcon);
    // The picture view's default picture, from the shared picture cache (null while it has none).
    static ui::ImagePtr defaultIcon();

    // Shows the story: local mark and line layout, frame and picture by kind, picture address, name,
    // speaker line, duration, age strip (when showAge) and playing mark. A null story keeps the row as it
    // is and clears the held story (the menu button then reports nothing).
    virtual void drawCell(const std::shared_ptr<MWAStory>& story);

    // The age text: "" when ageBegin or ageEnd is missing; "B-E岁" when ageEnd < 99; else "B岁以上".
    static std::string ageRangeWithStory(const MWAStory& story);

    // Switches, read at the next drawCell.
    bool showAge() const { return showAge_; }
    void setShowAge(bool v) { showAge_ = v; }
    bool showCategoryName() const { return showCategoryName_; }
    void setShowCategoryName(bool v) { showCategoryName_ = v; }
    bool showLocalFlag() const { return showLocalFlag_; }
    void setShowLocalFlag(bool v) { showLocalFlag_ = v; }

    std::shared_ptr<MWOneBookStoryDelete> oneDelegate() const { return oneDelegate_.lock(); }
    void setOneDelegate(std::weak_ptr<MWOneBookStoryDelete> d) { oneDelegate_ = std::move(d); }

    const std::shared_ptr<MWAStory>& story() const { return story_; }
    void setStory(std::shared_ptr<MWAStory> s) { story_ = std::move(s); }
    const std::shared_ptr<MWAStory>& getCellStory() const { return story_; }

    // The menu button's action: onePress(story) to the delegate, when there is a story. Subclasses may
    // send the press elsewhere.
    virtual void pressButton();
    // The selected background (black at alpha 0.2) is made at the first selection or highlight.
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    // Kept for subclasses' own refresh; the row itself never calls it.
    virtual void updateSubclassUi() {}

    // The menu button (at menuButtonFrame() in the row), made on first use: by this accessor, or by a
    // touch that reaches its frame (hitTest). Until then the face draws its picture as the button would
    // and the row has no button, so that the many rows of a list that are never touched make none; once
    // made, it stays and draws its picture (in every state) itself.
    const std::shared_ptr<ui::Button>& downloadBtn() const;
    // The menu button under the name the library lists use.
    const std::shared_ptr<ui::Button>& moreButton() const { return downloadBtn(); }
    bool hasMenuButton() const { return downloadBtn_ != nullptr; }
    // Makes the menu button first when the point (in the row) lies in its frame.
    ui::ViewPtr hitTest(ui::Point point) override;
    // Makes the menu button (for tools that walk the row's controls).
    void makeDeferredControls() override { (void)downloadBtn(); }
    // Made on first use (drawCell with showAge on / a playing story); null before.
    const std::shared_ptr<ui::Label>& ageLabel() const;
    const std::shared_ptr<ui::View>& ageStrip() const;
    const std::shared_ptr<ui::ImageView>& isPlayingIcon() const;
    // The local mark, the frame picture and the separator, drawn by the face.
    const MWOneBookStorysCellFace::Picture* localImageView() const { return &face_->localMark(); }
    const MWOneBookStorysCellFace::Picture* borderImgView() const { return &face_->border(); }
    const MWOneBookStorysCellFace::Line* separatorView() const { return &face_->separator(); }
    const std::shared_ptr<MWOneBookStorysCellFace>& face() const { return face_; }
    // The name, duration and speaker lines, drawn by the face (text, frame, font, colour, alignment).
    const MWOneBookStorysCellFace::Text* timeLabel() const {
        return &face_->text(MWOneBookStorysCellFace::TextLine::Duration);
    }
    const MWOneBookStorysCellFace::Text* oneTitle() const {
        return &face_->text(MWOneBookStorysCellFace::TextLine::Name);
    }
    const std::shared_ptr<MWNetImageView>& iconView() const { return iconView_; }
    const MWOneBookStorysCellFace::Text* infoLable() const {
        return &face_->text(MWOneBookStorysCellFace::TextLine::Speaker);
    }

protected:
    // Whether the story counts as local for the mark (downloaded or downloading). The base asks the
    // download engine; a test or a list with its own answer may override it.
    virtual bool isStoryListed(const std::shared_ptr<MWAStory>& story) const;

private:
    void initRadioCellUI(ui::ImagePtr defaultIcon);
    void initAgeLabel();
    void initIsPlayingIcon();
    void makeSelectedBackground();
    void makeMenuButton();

    // The parts few rows show (the age strip, the playing mark): made with the first of them, so that
    // the many rows of a list stay small.
    struct Marks {
        std::shared_ptr<ui::Label> ageLabel;
        std::shared_ptr<ui::View> ageStrip;
        std::shared_ptr<ui::ImageView> isPlayingIcon;
    };
    Marks& marks();

    std::shared_ptr<ui::Button> downloadBtn_; // made on first use (downloadBtn)
    std::unique_ptr<Marks> marks_;
    std::shared_ptr<MWOneBookStorysCellFace> face_;
    bool showAge_ = false;
    bool showCategoryName_ = false;
    bool showLocalFlag_ = true;
    std::weak_ptr<MWOneBookStoryDelete> oneDelegate_;
    std::shared_ptr<MWNetImageView> iconView_;
    std::shared_ptr<MWAStory> story_;
};
