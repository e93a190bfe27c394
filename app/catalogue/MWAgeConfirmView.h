#pragma once
// MWAgeConfirmView: the full-screen page on which a new user gives the child's birthday. So far it shows
// its title only; the choice itself comes with the catalogue subsystem.
// Thread contract: main thread.
#include <memory>

#include "platform/ui/View.h"

inline constexpr int kMWAgeConfirmViewTag = 456790;

class MWAgeConfirmView : public ui::View {
public:
    explicit MWAgeConfirmView(double birthday);
    // Inserts a new view into the application's window directly beneath `view`.
    static std::shared_ptr<MWAgeConfirmView> showBelowView(const ui::ViewPtr& view, double birthday);
    // Adds a new view on top of the window.
    static std::shared_ptr<MWAgeConfirmView> show(double birthday);
    double birthday() const { return birthday_; }
    std::string className() const override { return "MWAgeConfirmView"; }

private:
    double birthday_ = 0;
};
