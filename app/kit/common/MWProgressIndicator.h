#pragma once
// MWProgressIndicator: a drawn progress bar with a percentage beside it (download cells, recording save
// and upload). MWProgressView is its bar: a stretchable track picture with a fill picture over whole
// points of the width. Main thread only.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/View.h"

class MWProgressView : public ui::ProgressView {
public:
    explicit MWProgressView(const ui::Rect& frame = {}) : ui::ProgressView(frame) {}

    // Width of the fill in whole points: floor(progress x integer part of the width).
    double fillWidth(double rectWidth) const;
    void draw(cairo_t* cr, const ui::Rect& rect) const override;
};

class MWProgressIndicator : public ui::View {
public:
    explicit MWProgressIndicator(const ui::Rect& frame);

    void modifyTextColor(const ui::Color& color);
    // The bar shows x; the label "N%" (truncated), left unchanged at exactly 1.0.
    void setProgress(float progress);
    // The bar shows x; the label "保存N%" (saving).
    void setCovertToMp3progress(float progress);
    // The bar shows x; the label "上传N%" (uploading).
    void setUploadProgress(float progress);

    const std::shared_ptr<MWProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ui::Label>& label() const { return label_; }

private:
    void initView();
    void initProgressView();
    void initLabel();

    std::shared_ptr<MWProgressView> progressView_;
    std::shared_ptr<ui::Label> label_;
};
