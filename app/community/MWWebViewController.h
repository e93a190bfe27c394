#pragma once
// MWWebViewController: the in-app browser page, pushed by its caller with the address to show and a title.
// Thread contract: main thread only.
#include <string>

#include "app/shell/base/MWBaseViewController.h"

class MWWebViewController : public MWBaseViewController {
public:
    explicit MWWebViewController(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    const std::string& theTitle() const { return theTitle_; }
    void setTheTitle(std::string title) { theTitle_ = std::move(title); }

    void viewWillAppear(bool animated) override {
        MWBaseViewController::viewWillAppear(animated);
        setNavBarTitle(theTitle_);
    }

private:
    std::string url_;
    std::string theTitle_;
};
