/*
 * Builds the player's view tree once, arranges it for three layouts and paints video frames with
 * cairo. The show operations switch layouts by hiding, reframing and re-imaging the same controls.
 * What depends on the bounds or on isEducation_ is placed by fitContent() at once and by
 * layoutSubviews() on the next pass, so each show operation ends by asking for both. Frames take
 * their own path: a repeating timer notices a new one and asks for a redraw, and draw() then
 * fetches and converts it. Views must come from create(), since the constructor alone leaves the
 * child pointers null.
 */
#include "app/player/video/VideoPlayerView.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/foundation/MWUtilityClass.h"
#include "platform/core/ThreadChecker.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

namespace {

// Holds the round play button: 49 points tall and centred on y 47, it ends at 71.5.
constexpr double kStoryBarHeight = 73;
constexpr double kCourseBarHeight = 40;
// Downward shift of the video surface inside the content view; fitContent() decides whether the
// height shrinks with it.
constexpr double kVideoTop = 10;

std::shared_ptr<ui::Button> imageButton(const ui::Rect& frame, const std::string& image) {
    auto b = std::make_shared<ui::Button>(frame);
    b->setImageNamed(image);
    return b;
}

std::shared_ptr<ui::ImageView> imageView(const ui::Rect& frame, const std::string& image) {
    auto v = std::make_shared<ui::ImageView>(frame);
    v->setImageNamed(image);
    return v;
}

} // namespace

// Accepts null, which stops the frame timer and leaves just the background to draw.
void VideoContentView::setPlayer(std::shared_ptr<media::Player> player) {
    STORYAPP_DCHECK_MAIN_THREAD();
    playerLayer_.setVideoGravity(media::kLayerVideoGravityResizeAspect);
    // Read before the move below, which leaves `player` null.
    const bool hasPlayer = player != nullptr;
    playerLayer_.setPlayer(std::move(player));
    // Forgets the old player's frame, so the first frame of the new one counts as a change.
    markedFrame_.reset();
    // Marks at once, without waiting for the timer: otherwise the last picture of a removed player
    // would stay on screen.
    setNeedsDisplay();
    if (!hasPlayer) {
        frameCheck_.invalidate();
        return;
    }
    // The view owns the timer, so a strong pointer in the callback would form a cycle and the view
    // would never be destroyed. Once the view is gone, lock() gives null and a late tick does
    // nothing.
    std::weak_ptr<ui::View> weak = weak_from_this();
    frameCheck_.start(kFrameCheckInterval, true, [weak] {
        if (auto self = std::static_pointer_cast<VideoContentView>(weak.lock())) self->checkFrame();
    });
}

// Compares frame pointers, not pixels. markedFrame_ keeps its frame alive, so a new frame cannot
// turn up at the same address and pass for the old one. A change from a frame to none also asks
// for a redraw.
void VideoContentView::checkFrame() {
    auto frame = playerLayer_.currentFrame();
    if (frame == markedFrame_) return;
    markedFrame_ = std::move(frame);
    setNeedsDisplay();
}

void VideoContentView::draw(cairo_t* cr, const ui::Rect& rect) const {
    ui::View::draw(cr, rect);
    // Asks the layer again instead of using markedFrame_, so a redraw with another cause still
    // shows the newest frame.
    auto frame = playerLayer_.currentFrame();
    // A zero width or height would divide by zero in the scale below, and a buffer shorter than
    // stride times height would be read past its end. Such a frame leaves the background alone.
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        frame->rgba.size() < static_cast<size_t>(frame->stride) * static_cast<size_t>(frame->height)) {
        return;
    }
    // Cairo takes premultiplied native-endian ARGB: the opaque RGBA picture is reordered per pixel.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, frame->width);
    // Cairo draws straight from this memory without copying it, so the vector has to outlive the
    // surface destroyed at the end.
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * static_cast<size_t>(frame->height));
    for (int y = 0; y < frame->height; ++y) {
        // Rows are found by each buffer's own stride, because the source may pad its rows
        // differently from cairo.
        const uint8_t* in = frame->rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(frame->stride);
        auto* out =
            reinterpret_cast<uint32_t*>(pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < frame->width; ++x, in += 4) {
            // Bytes 10 20 30 (hex) become 0xff102030. The source's alpha byte is dropped.
            out[x] = 0xff000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | uint32_t{in[2]};
        }
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24,
                                                                   frame->width, frame->height, stride);
    const auto b = bounds();
    // The smaller ratio fits the whole picture. A 640 x 360 frame in 480 x 320 bounds gives
    // min(0.75, 0.89) = 0.75, so it is drawn 480 x 270 with 25 points free above and below.
    const double scale = std::min(b.size.width / frame->width, b.size.height / frame->height);
    const double w = frame->width * scale;
    const double h = frame->height * scale;
    cairo_save(cr);
    // Moved before scaling, so the offsets are in view points, not in frame pixels.
    cairo_translate(cr, b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2);
    cairo_scale(cr, scale, scale);
    // Set after the transform, because cairo fixes a source to the coordinates in force when it is
    // set.
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    // Also brings back the earlier source, so the context no longer refers to the surface about to
    // be destroyed.
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

// Read afresh at each call, so a changed screen height reaches the next show operation or layout
// pass. Controls placed in build() alone keep the value from that time.
double VideoPlayerView::longSide() {
    return ui::Screen::main().bounds().size.height;
}

ui::Font VideoPlayerView::titleFont() {
    return ui::Font::boldSystem(15);
}

// The line break in the sample forces two lines at any width, and the clamp keeps the title width
// from going negative. Padding narrows the title but not the picture: at width 320 the picture
// part is 180 with any padding.
double VideoPlayerView::heightForWidth(double width) const {
    const double titleWidth = std::max(0.0, width - 2 * padding_);
    return titleFont().sizeOfText("M\nM", titleWidth, 2).height + width * 9 / 16;
}

std::shared_ptr<VideoPlayerView> VideoPlayerView::create(const ui::Rect& frame, bool isEducation) {
    (void)isEducation; // the layout is chosen by the show operations
    // build() and the delegate wait until a shared pointer owns the view, since a weak pointer to
    // it cannot be had inside its constructor. The delegate is weak because the view itself owns
    // backgroundView_.
    auto view = std::make_shared<VideoPlayerView>(frame);
    view->build();
    view->backgroundView_->setDelegate(std::weak_ptr<MWNetImageViewDelegate>(view));
    return view;
}

VideoPlayerView::VideoPlayerView(const ui::Rect& frame) : ui::View(frame) {}

VideoPlayerView::~VideoPlayerView() = default;

// Siblings added later lie over earlier ones, so the order of the addSubview() calls is the
// stacking order. Course controls start hidden, but the picture stays visible until a show
// operation decides about it.
void VideoPlayerView::build() {
    const double L = longSide();
    contentView_ = std::make_shared<ui::View>(ui::Rect(0, 0, L, 320));
    contentView_->setBackgroundColor(ui::Color::clear());
    // In the story layout the video surface reaches 10 points below this view, so clipping here
    // would cut it.
    contentView_->setClipsToBounds(false);
    addSubview(contentView_);

    videoContentView_ = std::make_shared<VideoContentView>(ui::Rect(0, kVideoTop, L, 320));
    videoContentView_->setBackgroundColor(ui::Color::black());
    videoContentView_->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin |
                                           ui::AutoresizingFlexibleBottomMargin);
    contentView_->addSubview(videoContentView_);

    backgroundView_ = std::make_shared<MWNetImageView>(ui::Rect(0, 0, 320, 180));
    backgroundView_->setClipsToBounds(true);
    backgroundView_->setUserInteractionEnabled(true);
    backgroundView_->setImageNamed("education_play_new_bg.png");
    // The default picture is shown by its band too; a missing one stays a named placeholder.
    if (auto picture = ui::Image::named("education_play_new_bg.png")) {
        if (auto band = picture->cropped(kVideoDefaultPictureCrop)) {
            // This pointer also serves as a marker: netImageViewFinishShowImage() compares against
            // it to leave the default picture alone.
            backgroundView_->setDefaultImage(std::move(band));
        }
    }
    contentView_->addSubview(backgroundView_);

    navBarView_ = std::make_shared<ui::View>(ui::Rect(0, 30, L, 53));
    navBarView_->setBackgroundColor(ui::Color::clear());
    // The black strip sits at y -20, outside this bar, and would vanish if the bar clipped.
    navBarView_->setClipsToBounds(false);
    contentView_->addSubview(navBarView_);
    // The status bar strip above the top bar.
    topShadowView_ = std::make_shared<ui::View>(ui::Rect(0, -20, L, 20));
    topShadowView_->setBackgroundColor(ui::Color::black());
    navBarView_->addSubview(topShadowView_);
    navBarBgView_ = imageView(ui::Rect(0, 0, L, 32), "video_top_bg.png");
    navBarBgView_->setUserInteractionEnabled(true);
    navBarView_->addSubview(navBarBgView_);
    backButton_ = imageButton(ui::Rect(0, 0, 80, 53), "video_back.png");
    // Leaves a 20 x 20 picture (80 - 10 - 50 by 53 - 6 - 27) in a much larger tap area.
    backButton_->setImageEdgeInsets(ui::EdgeInsets{6, 10, 27, 50});
    backButton_->setAccessibilityLabel(kVideoBackWord);
    navBarView_->addSubview(backButton_);
    // Keeps 80 points free on both sides, so the title clears the back button and still centres on
    // the screen.
    titleLabel_ = std::make_shared<ui::Label>(ui::Rect(80, 8, L - 160, 18));
    titleLabel_->setFont(titleFont());
    titleLabel_->setTextColor(ui::Color::whiteColor());
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setNumberOfLines(2);
    titleLabel_->setLineBreakMode(ui::LineBreakMode::WordWrap);
    navBarView_->addSubview(titleLabel_);

    educationBackButton_ = imageButton(ui::Rect(0, 30, 50, 33), "default_back.png");
    educationBackButton_->setHidden(true);
    educationBackButton_->setAccessibilityLabel(kVideoBackWord);
    // A child of the whole view, not of navBarView_, so fading the top bar leaves this button as
    // it is.
    addSubview(educationBackButton_);

    playerControlBar_ = std::make_shared<ui::View>();
    playerControlBar_->setBackgroundColor(ui::Color::clear());
    playerControlBar_->setOpaque(false);
    addSubview(playerControlBar_);
    imgView_ = imageView(ui::Rect(0, 0, L, kStoryBarHeight), "video_bottom_bg.png");
    playerControlBar_->addSubview(imgView_);
    playPauseButton_ = imageButton(ui::Rect(L / 2 - 24.5, 47 - 24.5, 49, 49), "video_play.png");
    playPauseButton_->setAccessibilityLabel(kVideoPlayWord);
    playerControlBar_->addSubview(playPauseButton_);
    const auto play = playPauseButton_->frame();
    // Both neighbours stand 20 points from the play button. With L = 480 that button spans 215.5
    // to 264.5, the previous one ends at 195.5 and the next one starts at 284.5.
    previousButton_ = imageButton(ui::Rect(play.origin.x - 67, 30, 47, 37), "video_previous.png");
    nextButton_ = imageButton(ui::Rect(play.origin.x + play.size.width + 20, 30, 47, 37), "video_next.png");
    previousButton_->setAccessibilityLabel(kVideoPreviousWord);
    nextButton_->setAccessibilityLabel(kVideoNextWord);
    for (const auto& b : {previousButton_, nextButton_}) {
        b->setImageEdgeInsets(ui::EdgeInsets{10, 10, 10, 10});
        playerControlBar_->addSubview(b);
    }

    activityIndicator_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorStyle::WhiteLarge);
    addSubview(activityIndicator_);

    backView_ = imageView(ui::Rect(0, 0, L, kCourseBarHeight), "education_video_play_back.png");
    backView_->setHidden(true);
    // Added before the progress bar, time label and course buttons, so that it lies behind them.
    playerControlBar_->addSubview(backView_);
    videoDivLine_ = imageView(ui::Rect(60, 1, 1, 39), "education_video_line.png");
    videoDivLine2_ = imageView(ui::Rect(264, 1, 1, 39), "education_video_line.png");
    for (const auto& line : {videoDivLine_, videoDivLine2_}) {
        line->setHidden(true);
        playerControlBar_->addSubview(line);
    }

    videoProgressView_ = MWVideoProgressView::create(ui::Rect(15, 2, L - 98, 20));
    playerControlBar_->addSubview(videoProgressView_);

    currentPositionLabel_ = std::make_shared<ui::Label>();
    currentPositionLabel_->setFont(ui::Font::system(10));
    currentPositionLabel_->setTextColor(ui::Color::whiteColor());
    currentPositionLabel_->setTextAlignment(ui::TextAlignment::Center);
    currentPositionLabel_->setBackgroundColor(ui::Color::clear());
    playerControlBar_->addSubview(currentPositionLabel_);

    eduPlayPauseButton_ = imageButton(ui::Rect(10, 10, 25, 25), "education_video_play.png");
    eduPlayPauseButton_->setHidden(true);
    eduPlayPauseButton_->setAccessibilityLabel(kVideoPlayWord);
    playerControlBar_->addSubview(eduPlayPauseButton_);
    bigPlayButton_ = imageButton(ui::Rect(260, 0, 67, 40), "education_new_video_big.png");
    bigPlayButton_->setExclusiveTouch(true);
    bigPlayButton_->setHidden(true);
    playerControlBar_->addSubview(bigPlayButton_);

    // Carriers of the played and loaded fractions; they are never placed in the tree.
    progressView_ = std::make_shared<ui::ProgressView>();
    progressView_->setProgressTintColor(ui::Color::rgb(31, 31, 31));
    progressView_->setTrackTintColor(ui::Color::clear());
    videoScrubber_ = std::make_shared<ui::Slider>();
    videoScrubber_->setMaximumTrackImage(ui::Image::named("transparentBar.png"));

    // The frame was given to the constructor before these children existed, so they are fitted to
    // it here.
    fitContent();
}

// Touches the listed story controls alone. The show operations set the course controls, both back
// buttons and the picture themselves. The list is typed as ViewPtr because its members have
// different pointer types.
void VideoPlayerView::setStoryElementsHidden(bool hidden) {
    for (const ui::ViewPtr& v : std::initializer_list<ui::ViewPtr>{
             titleLabel_, navBarBgView_, playPauseButton_, imgView_, previousButton_, nextButton_}) {
        v->setHidden(hidden);
    }
}

// Frame and progress width come from one rectangle so that they agree, and relayout() runs last to
// work from both.
void VideoPlayerView::setProgressFrame(const ui::Rect& frame) {
    videoProgressView_->setFrame(frame);
    videoProgressView_->setProgressWidth(static_cast<float>(frame.size.width));
    videoProgressView_->relayout();
}

void VideoPlayerView::netImageViewFinishShowImage(MWNetImageView& view, const ui::ImagePtr& image) {
    STORYAPP_DCHECK_MAIN_THREAD();
    // A picture answered from the bundle or documents cache is told without the picture: it is the one shown.
    const ui::ImagePtr shown = image ? image : view.image();
    // The default picture is already cut to its own band; cropping it again would lose more of it.
    if (!shown || shown == view.defaultImage()) {
        return;
    }
    // A 640 x 360 picture yields rows 150 to 359, a 640 x 210 band. One only 150 rows high yields
    // nothing and stays whole.
    if (auto band = shown->cropped(kVideoCoursePictureCrop)) {
        view.setImage(std::move(band));
    }
}

void VideoPlayerView::showNormalView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Set before fitContent(), which reads it for the surface height. The other show operations
    // keep the same order.
    isEducation_ = false;
    setStoryElementsHidden(false);
    backButton_->setHidden(false);
    backButton_->setImageNamed("video_back.png");
    educationBackButton_->setHidden(true);
    backgroundView_->setHidden(true);
    for (const ui::ViewPtr& v : std::initializer_list<ui::ViewPtr>{
             backView_, eduPlayPauseButton_, videoDivLine_, videoDivLine2_, bigPlayButton_}) {
        v->setHidden(true);
    }
    topShadowView_->setBackgroundColor(ui::Color::black());
    // At a long side of 480 the bar ends at 397, just before the time label at 399.
    setProgressFrame(ui::Rect(15, 2, longSide() - 98, 20));
    fitContent();
    setNeedsLayout();
}

void VideoPlayerView::showEducationView(const std::optional<std::string>& url, bool isReady) {
    STORYAPP_DCHECK_MAIN_THREAD();
    isEducation_ = true;
    setStoryElementsHidden(true);
    backButton_->setHidden(true);
    backButton_->setImageNamed("default_back.png");
    educationBackButton_->setHidden(false);
    // An empty address still counts as one and brings the default band. With an address the
    // picture is shown whatever `isReady` says.
    if (url) {
        backgroundView_->setHidden(false);
        backgroundView_->setUrlPath(*url);
    } else {
        // The picture covers the embedded player until its first frame can play.
        backgroundView_->setHidden(isReady);
    }
    backView_->setHidden(false);
    eduPlayPauseButton_->setHidden(false);
    eduPlayPauseButton_->setFrame(ui::Rect(20, 8, 25, 25));
    videoDivLine_->setHidden(false);
    videoDivLine_->setFrame(ui::Rect(60, 1, 1, 38));
    videoDivLine2_->setHidden(false);
    videoDivLine2_->setFrame(ui::Rect(264, 1, 1, 38));
    bigPlayButton_->setHidden(false);
    bigPlayButton_->setImageNamed("education_new_video_big.png");
    bigPlayButton_->setAccessibilityLabel(kVideoFullScreenWord);
    // Position, picture, word and insets are all given again, because the full-screen layout
    // changes each of them on this same button.
    bigPlayButton_->setFrame(ui::Rect(260, 0, 67, 40));
    bigPlayButton_->setImageEdgeInsets(ui::EdgeInsets{0, 0, 0, 0});
    topShadowView_->setBackgroundColor(ui::Color::clear());
    // Spans 70 to 256, between the dividers at 60 and 264.
    setProgressFrame(ui::Rect(70, 9, 186, 20));
    fitContent();
    setNeedsLayout();
}

void VideoPlayerView::showEducationNormalView() {
    STORYAPP_DCHECK_MAIN_THREAD();
    // Chooses between two sets of fixed positions, one for each screen length.
    const bool tall = MWUtilityClass::isIPhone5();
    const double L = longSide();
    isEducation_ = true;
    setStoryElementsHidden(true);
    backButton_->setHidden(true);
    backButton_->setImageNamed("video_back.png");
    // Both back buttons are hidden here; bigPlayButton_, now with its small picture, is the
    // control for leaving full screen.
    educationBackButton_->setHidden(true);
    backgroundView_->setHidden(true);
    backView_->setHidden(false);
    eduPlayPauseButton_->setHidden(false);
    eduPlayPauseButton_->setFrame(tall ? ui::Rect(20, 9, 25, 25) : ui::Rect(22, 8, 25, 25));
    videoDivLine_->setHidden(false);
    videoDivLine_->setFrame(tall ? ui::Rect(60, 1, 1, 38) : ui::Rect(63, 1, 1, 39));
    videoDivLine2_->setHidden(false);
    videoDivLine2_->setFrame(tall ? ui::Rect(500, 1, 1, 39) : ui::Rect(410, 1, 1, 39));
    bigPlayButton_->setHidden(false);
    bigPlayButton_->setImageNamed("education_new_video_small.png");
    bigPlayButton_->setAccessibilityLabel(kVideoLeaveFullScreenWord);
    bigPlayButton_->setFrame(tall ? ui::Rect(503, 2, 67, 40) : ui::Rect(410, 0, 67, 40));
    bigPlayButton_->setImageEdgeInsets(tall ? ui::EdgeInsets{0, 0, 0, 0} : ui::EdgeInsets{0, 2, 0, 0});
    topShadowView_->setBackgroundColor(ui::Color::clear());
    // Ends left of the second divider on both screens: 80 + 390 = 470 before 500, and 85 + 302 =
    // 387 before 410.
    setProgressFrame(ui::Rect(tall ? 80 : 85, 10, L - 178, 20));
    fitContent();
    setNeedsLayout();
}

void VideoPlayerView::setPlayer(const std::shared_ptr<media::Player>& player) {
    STORYAPP_DCHECK_MAIN_THREAD();
    videoContentView_->setPlayer(player);
    contentView_->addSubview(videoContentView_);
    // Adding the surface again may bring it to the front, where it would cover the picture and the
    // top bar.
    contentView_->sendSubviewToBack(videoContentView_);
}

void VideoPlayerView::setTitle(const std::string& title) {
    STORYAPP_DCHECK_MAIN_THREAD();
    titleLabel_->setText(title);
    setNeedsLayout();
}

// Records the state and moves the time label of the course layout. It does not change the layout
// itself; that takes a separate show call.
void VideoPlayerView::setFullscreen(bool fullscreen) {
    STORYAPP_DCHECK_MAIN_THREAD();
    if (fullscreen_ == fullscreen) {
        return;
    }
    fullscreen_ = fullscreen;
    setNeedsLayout();
}

void VideoPlayerView::boundsSizeDidChange(ui::Size oldSize) {
    ui::View::boundsSizeDidChange(oldSize);
    // The size may change before build() has made the children.
    if (contentView_) {
        fitContent();
    }
}

// In 480 x 320 the story surface keeps its full height and runs from 10 to 330. In 320 x 180 the
// course surface is 170 high and ends on the bounds' foot.
void VideoPlayerView::fitContent() {
    contentView_->setFrame(bounds());
    const auto content = contentView_->frame().size;
    videoContentView_->setFrame(
        ui::Rect(0, kVideoTop, content.width, content.height - (isEducation_ ? kVideoTop : 0)));
}

void VideoPlayerView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto b = bounds();
    if (isEducation_) {
        playerControlBar_->setFrame(
            ui::Rect(0, b.size.height - kCourseBarHeight, b.size.width, kCourseBarHeight));
    } else {
        // Wholly inside the bounds: the player clips to them while its controls show, and a bar hanging
        // below cut its play/pause circle at the window's foot.
        playerControlBar_->setFrame(
            ui::Rect(0, b.size.height - kStoryBarHeight, b.size.width, kStoryBarHeight));
    }
    activityIndicator_->setCenter(ui::Point{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    if (isEducation_) {
        // Keeps the label's right edge just inside the progress bar's end: 255 of 256 embedded,
        // 385 of 387 on the short screen and 459 of 470 on the tall one.
        const double x = fullscreen_ ? (MWUtilityClass::isIPhone5() ? 384 : 310) : 180;
        currentPositionLabel_->setFrame(ui::Rect(x, 22, 75, 20));
    } else {
        currentPositionLabel_->setFrame(ui::Rect(longSide() - 81, 2, 75, 20));
    }
    videoScrubber_->setFrame(ui::Rect(25, 4, 362, 20));
    // The platform slider's track spans its frame, so the loaded bar sits at the slider's frame moved down 4.
    progressView_->setFrame(ui::Rect(25, 8, 362, 20));
}
