#pragma once
// The screen audit tests' fixture (ScreenAuditTest: an empty white window, audit() with its findings by
// rule, describe() for failure messages) and the views and pictures the cases build screens from.
#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/testing/ScreenAudit.h"
#include "platform/ui/testing/UiTestSupport.h"

namespace ui {

inline ImagePtr screenAuditPicture(Size size, const Color& color) {
    return Image::draw(size, 2.0, [color](cairo_t* cr) {
        cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
        cairo_paint(cr);
    });
}

inline std::shared_ptr<Label> screenAuditLabel(const std::string& text, Rect frame,
                                               const Color& color = Color::black()) {
    auto label = make<Label>(frame);
    label->setText(text);
    label->setTextColor(color);
    label->setFont(Font::system(15));
    return label;
}

// A rows list whose rows show one text each.
class ScreenAuditRows : public TableViewDataSource, public TableViewDelegate {
public:
    int rows = 3;
    int numberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
        cell->textLabel()->setText("第" + std::to_string(ip.row + 1) + "个故事");
        return cell;
    }
};

class ScreenAuditTest : public UiTest {
protected:
    // An empty white window of the screen's size, for the next case of a table.
    void freshWindow() {
        core::RunLoop::main()->runUntilIdle();
        Application::reset();
        window = std::make_shared<Window>();
        window->setBackgroundColor(Color::whiteColor());
    }
    std::vector<AuditFinding> audit(const AuditOptions& options = {}) {
        last = ScreenAudit(options).runOn(*window);
        return last.findings;
    }
    // The findings of one rule.
    std::vector<AuditFinding> audit(AuditRule rule, const AuditOptions& options = {}) {
        std::vector<AuditFinding> out;
        for (auto& f : audit(options)) {
            if (f.rule == rule) {
                out.push_back(f);
            }
        }
        return out;
    }
    static std::string describe(const std::vector<AuditFinding>& findings) {
        std::string out;
        for (const auto& f : findings) {
            out += std::string(auditRuleName(f.rule)) + " " + f.viewPath + " " + toString(f.frame) + " " +
                   f.reason + "\n";
        }
        return out;
    }

    AuditResult last;
};

} // namespace ui
