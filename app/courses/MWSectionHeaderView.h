#pragma once
// MWSectionHeaderView: the section title of the course screens and pages: one label at (17, 0, 200, 18),
// bold 14, green (104, 194, 12), text "往期内容". drawView() gives the course pages' look,
// drawEducationView() the specialist screen's.
//
// Thread contract: main thread only. Create with std::make_shared.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MWSectionHeaderView : public ui::View {
public:
    explicit MWSectionHeaderView(const ui::Rect& frame);
    // Text "岚老师推荐蓝豆豆" in grey (159, 158, 158), bold 14.
    void drawView();
    // Label moved to y 5, grey (159, 158, 158).
    void drawEducationView();
    // The course pages' header of their story list: a clear 320 x 30 holder with a drawView() header of
    // the given height at its top.
    static std::shared_ptr<ui::View> storyListHeader(double height);
    const std::shared_ptr<ui::Label>& title() const { return title_; }

private:
    std::shared_ptr<ui::Label> title_;
};
