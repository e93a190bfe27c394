#pragma once
// MWNewErrorView: shown over a screen whose server request failed: the shared picture and a message
// chosen from the error; a tap anywhere on the view sends the retry action to its target.
//
// Ownership: made with create(); the target is not retained (the action is dropped once it is gone).
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

class MWNewErrorView : public ui::View {
public:
    // The message for an error of the service layer: no network (-4), no such information (-7), else the
    // read failure. Errors of other domains, and no error, read as the read failure.
    static std::string messageForError(const std::optional<core::Error>& error);

    // `action` is a member of T taking nothing or the gesture recogniser.
    template <typename T, typename M>
    static std::shared_ptr<MWNewErrorView> create(const std::optional<core::Error>& error,
                                                  const std::shared_ptr<T>& target, M action) {
        auto view = std::make_shared<MWNewErrorView>(error);
        auto tap = std::make_shared<ui::TapGestureRecognizer>();
        if (target) {
            tap->addTarget(target, action);
        }
        view->addGestureRecognizer(tap);
        return view;
    }
    // The same with a handler in place of a target (it should capture its owner weakly).
    static std::shared_ptr<MWNewErrorView> create(const std::optional<core::Error>& error,
                                                  std::function<void()> action);

    explicit MWNewErrorView(const std::optional<core::Error>& error);

    // Sets the frame and centres the block vertically.
    void setFrame(const ui::Rect& frame);

    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::TextView>& label() const { return label_; }
    const std::shared_ptr<ui::View>& aboveView() const { return aboveView_; }

protected:
    void boundsSizeDidChange(ui::Size oldSize) override;

private:
    void centreAboveView();

    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::TextView> label_;
    std::shared_ptr<ui::View> aboveView_;
};
