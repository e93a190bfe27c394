// Link detection in a label's text, and taps: on a link the delegate gets its address, elsewhere the tap
// goes on to the views below.
#include "platform/ui/LinkLabel.h"

#include <gtest/gtest.h>

#include "platform/ui/testing/UiTestSupport.h"

namespace ui {
namespace {

TEST(LinkLabelDetectTest, FindsWebMailAndPhoneLinksInText) {
    struct Case {
        std::string text;
        std::vector<DetectedLink> links;
    };
    const std::string faq = "常见问题解答请点击这里：http://example.com/faq.html";
    const size_t faqAt = faq.find("http");
    const std::vector<Case> cases = {
        {"没有链接的文字", {}},
        {faq, {{faqAt, faq.size() - faqAt, "http://example.com/faq.html"}}},
        // Sentence punctuation after an address is not part of it.
        {"see https://a.example/x?y=1.", {{4, 23, "https://a.example/x?y=1"}}},
        {"www.example.com/a, then", {{0, 17, "http://www.example.com/a"}}},
        {"写信给 help@example.com 吧", {{10, 16, "mailto:help@example.com"}}},
        {"电话 010-1234-5678", {{7, 13, "tel:01012345678"}}},
        // Too short for a phone number, no domain for a mail address, a scheme without an address.
        {"第 123456 号 a@b http://", {}},
        {"ahttp://x.com", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectLinks(c.text), c.links) << c.text;
    }
}

class LinkLabelTapTest : public UiTest {
protected:
    struct Recorder : LinkLabelDelegate {
        std::vector<std::string> urls;
        void linkLabelDidSelectLink(LinkLabel&, const std::string& url) override { urls.push_back(url); }
    };
    // Counts the taps that reach it through the responder chain.
    struct Backdrop : View {
        using View::View;
        int taps = 0;
        bool handleTap(const Touch&) override {
            ++taps;
            return true;
        }
    };
};

TEST_F(LinkLabelTapTest, ATapOnTheLinkReportsItsAddressAndOtherTapsPassThrough) {
    const std::string prefix = "问题请点击：";
    auto backdrop = make<Backdrop>(Rect(0, 0, 320, 480));
    int& backdropTaps = backdrop->taps;
    auto label = make<LinkLabel>(Rect(10, 100, 300, 30));
    label->setFont(Font::system(14));
    label->setText(prefix + "http://example.com/faq");
    auto recorder = std::make_shared<Recorder>();
    label->setDelegate(recorder);
    backdrop->addSubview(label);
    window->addSubview(backdrop);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    const double prefixWidth = label->font().widthOfText(prefix);
    const double linkWidth = label->font().widthOfText("http://example.com/faq");
    ASSERT_TRUE(TestDriver::tapAt(Point{10 + prefixWidth + linkWidth / 2, 115}));
    EXPECT_EQ(recorder->urls, std::vector<std::string>{"http://example.com/faq"});
    EXPECT_EQ(backdropTaps, 0);

    ASSERT_TRUE(TestDriver::tapAt(Point{10 + prefixWidth / 2, 115}));
    EXPECT_EQ(recorder->urls.size(), 1u);
    EXPECT_EQ(backdropTaps, 1);
}

} // namespace
} // namespace ui
