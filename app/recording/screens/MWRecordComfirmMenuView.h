#pragma once
// MWRecordComfirmMenuView: the background-music chooser of the confirm screen, a horizontal strip made once
// from musics.plist: "原声" (the plain voice, tag 8800) first, then one button per music (tag 8800 + its
// number, its name in a label under its picture, the picture "bg_music<number>" or "bg_music_default" when
// the bundle has none), 65 points apart. A tap calls setBgMusic with tag − 8800 on the function delegate (not
// retained). A list that arrives later shows the next time a chooser is made. Thread contract: main thread
// only.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class MWRecordBgComfirmDelegate {
public:
    virtual ~MWRecordBgComfirmDelegate() = default;
    virtual void setBgMusic(int number) = 0;
};

class MWRecordComfirmMenuView : public ui::ScrollView {
public:
    static constexpr int kBaseTag = 8800;
    static constexpr double kStep = 65;

    static std::shared_ptr<MWRecordComfirmMenuView> create(const ui::Rect& frame);
    explicit MWRecordComfirmMenuView(const ui::Rect& frame) : ui::ScrollView(frame) {}

    std::shared_ptr<MWRecordBgComfirmDelegate> functionDelegate() const { return functionDelegate_.lock(); }
    void setFunctionDelegate(std::weak_ptr<MWRecordBgComfirmDelegate> d) { functionDelegate_ = std::move(d); }
    // The plain voice and the musics, in tag order.
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return buttons_; }
    std::shared_ptr<ui::Button> buttonForMusic(int number) const;
    // The names under the pictures, in the same order (each inside its button).
    const std::vector<std::shared_ptr<ui::Label>>& labels() const { return labels_; }
    void tapMusic(int number);

private:
    void build();

    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::vector<std::shared_ptr<ui::Label>> labels_;
    std::weak_ptr<MWRecordBgComfirmDelegate> functionDelegate_;
};
