#pragma once
// The profile form in the desktop window over a signed-in launch (SignedInServerTest with the window's
// mouse and keyboard, ui::KeyboardWindowTest): the form pushed as the My tab pushes it, and its rows clicked
// where they are on screen.
#include <memory>

#include "app/account/MWLoginUserModifyController.h"
#include "app/account/wired/SignedInServerTestSupport.h"
#include "app/foundation/MWHelper.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/testing/KeyboardWindowTestSupport.h"

namespace account_test {

class ProfileFormWindowTest : public ui::KeyboardWindowTest<SignedInServerTest> {
protected:
    using Form = MWLoginUserModifyController;

    std::shared_ptr<Form> openForm() {
        auto form = Form::initWithBackButton(true, false);
        MWHelper::selectedNavigationController()->pushViewController(form, false);
        // The launch's splash goes first: the form is reached once it takes the touches.
        EXPECT_TRUE(wait([&] {
            advance(0.1);
            auto hit = ui::Application::shared().viewAtPoint(centreOf(*form->tableView()));
            return hit && hit->isDescendantOf(*form->view());
        }));
        return form;
    }
    // Clicks a form row where it is on screen.
    void clickRow(const Form& form, int section, int row) {
        auto table = form.tableView();
        table->layoutIfNeeded();
        const ui::Rect r = table->convertRect(table->rectForRowAtIndexPath({section, row}), nullptr);
        click({r.midX(), r.midY()});
        advance(0.5);
    }
};

} // namespace account_test
