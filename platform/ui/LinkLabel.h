#pragma once
// A label that finds the links in its text (web addresses, mail addresses, phone numbers), draws them in
// the link colour, underlined, and tells its delegate when a tap lands on one:
//
//     auto label = ui::make<ui::LinkLabel>(frame);
//     label->setText("问题请点击这里：http://example.com/faq");
//     label->setDelegate(self);   // linkLabelDidSelectLink(label, "http://example.com/faq")
//
// A caller that shows a link under a text of its own (an attributed text with a link attribute) names the
// links with `setLinks`; detection then stays off until `clearLinks()`.
//
// A tap elsewhere on the label is not handled and goes on to the views below it. Addresses that start
// with "www." are given "http://"; mail addresses become "mailto:", phone numbers "tel:".
//
// Thread contract: main thread only, like everything in namespace ui.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

namespace ui {

class LinkLabel;

// A link found in a text: its bytes [location, location + length) and the address it opens.
struct DetectedLink {
    size_t location = 0;
    size_t length = 0;
    std::string url;
    bool operator==(const DetectedLink&) const = default;
};

// The links in `text`, in order.
std::vector<DetectedLink> detectLinks(const std::string& text);

class LinkLabelDelegate {
public:
    virtual ~LinkLabelDelegate() = default;
    virtual void linkLabelDidSelectLink(LinkLabel& label, const std::string& url) = 0;
};

class LinkLabel : public Label {
public:
    explicit LinkLabel(Rect frame = {});

    void setDelegate(std::weak_ptr<LinkLabelDelegate> delegate) { delegate_ = std::move(delegate); }
    const Color& linkColor() const { return linkColor_; }
    void setLinkColor(const Color& c) { setDrawingState(linkColor_, c); }

    // The links of the text shown now: those given by `setLinks`, else the ones detected in the text.
    std::vector<DetectedLink> links() const { return givenLinks_ ? *givenLinks_ : detectLinks(text()); }
    // Byte ranges of the text that open the given addresses, in place of detection; set after the text.
    void setLinks(std::vector<DetectedLink> links) {
        givenLinks_ = std::move(links);
        setNeedsDisplay();
    }
    void clearLinks() {
        givenLinks_.reset();
        setNeedsDisplay();
    }
    // The link under a point of the label's own coordinates, if any.
    std::optional<DetectedLink> linkAtPoint(Point point) const;

    bool handleTap(const Touch& touch) override;
    void draw(cairo_t* cr, const Rect& rect) const override;
    std::string className() const override { return "LinkLabel"; }

private:
    std::weak_ptr<LinkLabelDelegate> delegate_;
    std::optional<std::vector<DetectedLink>> givenLinks_;
    Color linkColor_ = Color::rgb(0, 102, 204);
};

} // namespace ui
