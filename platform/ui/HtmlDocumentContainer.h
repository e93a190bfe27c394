#pragma once
// HtmlDocumentContainer: what the HTML engine (litehtml) needs from us to lay out and draw a page:
// fonts and text measured and drawn with Pango through the same text path as labels (so the renderer's
// recorder and layout cache see page text as they see labels), backgrounds, borders, list markers and
// pictures drawn with Cairo, the viewport for media queries. One CSS pixel is one point.
//
// Pictures: the engine names them while it parses; the container notes each address (resolved against the
// page's address, at most kMaxPictures a page) as wanted, and HtmlView fetches them through its provider and
// hands the results back with setPicture(). A picture not there yet has no size and draws nothing.
//
// Outside style sheets (<link rel="stylesheet">) are not fetched: pages bring their style in <style>.
//
// Limits: the document the engine makes through this container is bounded as HtmlDocumentLimits.h says
// (text pieces as they are made, the rest when the whole tree and its styles are known and before the
// engine builds its table grids); counts() says what was cut.
//
// Private to HtmlView (the engine's headers stay out of the platform's public headers). Main thread only.
// clang-format off
#include <litehtml/litehtml.h>
#include <litehtml/el_text.h>
// clang-format on

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/HtmlDocumentLimits.h"
#include "platform/ui/Image.h"

namespace ui {

// The rules of `sheet` that can match an element of the tree under `root`, in the sheet's order: a rule
// each of whose compound selectors names only a tag, id and classes that some element of the tree has
// (compared without case). The engine tests every rule against every element and re-reads a matched
// rule's declarations for each element; the default style sheet names some sixty tags and a page uses a
// dozen. A rule left out matches no element of the tree, so applying the narrowed sheet gives each element
// the rules, in the order, that the whole sheet gives it.
litehtml::css narrowStyleSheet(const litehtml::css& sheet, const litehtml::element& root);

class HtmlDocumentContainer final : public litehtml::document_container {
public:
    static constexpr size_t kMaxPictures = 64;
    static constexpr int kMinFontSize = 1;
    static constexpr int kMaxFontSize = 144;
    // Pictures larger than this (points, either side) are drawn at this size at most.
    static constexpr int kMaxPictureSide = 4096;

    enum class PictureState { Wanted, Requested, Loaded, Failed };
    struct Picture {
        PictureState state = PictureState::Wanted;
        ImagePtr image;
    };

    explicit HtmlDocumentContainer(std::string pageURL);
    HtmlDocumentContainer(const HtmlDocumentContainer&) = delete;
    HtmlDocumentContainer& operator=(const HtmlDocumentContainer&) = delete;

    // The engine's shared context with our default style sheet (made once, kept for the run).
    static litehtml::context& sharedContext();
    static const char* defaultStyleSheet();

    // Plain boxes (an opaque or see-through colour on whole pixels, no round corners, no clip) filled
    // without a clip, and text drawn without saving the drawing state while no clip is set: on by default
    // on each thread; off draws them the general way (to compare pictures). The pictures are the same.
    static void setDrawsPlainBoxesDirectly(bool direct);
    // Style sheets narrowed to the page before the engine matches them (narrowStyleSheet): on by default on
    // each thread; off matches every rule against every element. The styles are the same.
    static void setNarrowsStyleSheets(bool narrows);
    static bool narrowsStyleSheets();

    void setViewport(double width, double height);
    const std::string& caption() const { return caption_; }
    // The address links and pictures resolve against: the page's, or its <base href>.
    const std::string& baseURL() const { return baseURL_; }
    std::string resolve(const std::string& reference) const;

    std::map<std::string, Picture>& pictures() { return pictures_; }

    // Set before the document is made.
    void setLimits(const HtmlDocumentLimits& limits) { limits_ = limits; }
    const HtmlDocumentLimits& limits() const { return limits_; }
    HtmlDocumentCounts& counts() { return counts_; }
    // The limits applied to the tree the engine made (HtmlDocumentContainer+Limits.cpp): nodes and depth
    // (before styles; const because the engine asks for media features through a const method), then spans
    // and tables (before the engine builds its grids).
    void boundTree(litehtml::element& root) const;
    void boundTables(litehtml::element& root);
    // counts().nodes and counts().tableCells as the engine holds them now.
    void tallyDocument(const litehtml::element::ptr& root);
    void setPicture(const std::string& url, ImagePtr image);
    // A fill of `rect` (document space, whole pixels) owed under the page while it is drawn: laid before
    // the first thing the page draws, or left out when that is an opaque plain background covering `rect`
    // (which sets the same pixels over it). payOwedFill lays it if it is still owed.
    void oweFill(const Rect& rect, const Color& color);
    void payOwedFill(cairo_t* cr);

    // The engine's side.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element>
    create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
                   const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    // Breaks text at spaces and between Chinese, Japanese and Korean characters (which have no spaces), a
    // closing punctuation mark staying with the character before it.
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

private:
    struct FontEntry {
        Font font;
        unsigned decoration = 0;
        double ascent = 0;
    };
    const FontEntry* fontOf(litehtml::uint_ptr handle) const;
    std::string pictureURL(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl) const;
    void applyClips(cairo_t* cr) const;

    std::string pageURL_;
    std::string baseURL_;
    std::string caption_;
    double viewportWidth_ = 320;
    double viewportHeight_ = 480;
    std::vector<FontEntry> fonts_; // handle = index + 1
    std::map<std::string, Picture> pictures_;
    std::vector<litehtml::position> clips_;
    std::optional<std::pair<Rect, Color>> owedFill_;
    void boundTreeBeforeStyles() const;

    HtmlDocumentLimits limits_;
    // Counted while the engine makes the document, also from its const calls.
    mutable HtmlDocumentCounts counts_;
    size_t textPieces_ = 0;
    std::weak_ptr<litehtml::element> root_; // the document's <html>, made by create_element
    mutable bool treeBounded_ = false;
};

} // namespace ui
