/*
 * Shows the text, picture and links of one activity in a scroll view, fetching the detail when the
 * page first appears and building the content only once an answer arrives. viewWillAppear starts a
 * request, onAction stores the answer through takeDetail, and resetUI lays out the views from
 * data_ and detailData_. request_ holds the one running action and also serves to reject answers
 * from an action that has been dropped. The second class reuses this whole flow and replaces only
 * the request, the way the detail is taken and the bar title.
 */
#include "app/contest/page/MWActivityDetailViewController.h"

#include "app/foundation/MWCustomLabel.h"
#include "app/foundation/MWDateCategories.h"
#include "app/home/MWBannerHelper.h"
#include "app/home/MWHomeBannerData.h"
#include "app/kit/common/MWNewLoadingView.h"
#include "app/player/MWPlayerManager.h"
#include "app/protocol/MWNetImageView.h"
#include "app/statistics/MWRozAdazServantHelper.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

namespace {
// Both page kinds send this report type, but at different moments: takeDetail sends it here,
// initWithActiviyId in the derived class.
constexpr int kActivityDetailReportType = 1003;
constexpr double kActivityDetailMargin = 10;
// The column has a fixed width: with the margin of 10 it spans x 10 to 310 on any screen.
constexpr double kActivityDetailWidth = 300;

// Every "\n\n" of the text becomes one line break.
std::string activityDetailSingleBreaks(std::string text) {
    // The search resumes one past the erased break, so the break that remains is not paired a
    // second time. Two breaks become one, three become two, and four also become two.
    for (size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 1))
        text.erase(at, 1);
    return text;
}
} // namespace

// ---- MWActivityDetailViewController ----

MWActivityDetailViewController::MWActivityDetailViewController(std::shared_ptr<MWBusinessData> data,
                                                               bool hideBottomTabBar)
    : data_(std::move(data)) {
    setHidesBottomBarWhenPushed(hideBottomTabBar);
}

MWActivityDetailViewController::~MWActivityDetailViewController() {
    // The delegate is detached before cancel(), so that cancelling cannot call back into a page
    // that is being destroyed.
    if (request_) {
        request_->setActionDelegate({});
        request_->cancel();
    }
}

std::shared_ptr<MWActivityDetailViewController>
MWActivityDetailViewController::initWithData(std::shared_ptr<MWBusinessData> data, bool hideBottomTabBar) {
    // The page must be owned by a shared_ptr, because sendRequest, showErrorView and resetUI all
    // call shared_from_this().
    return std::make_shared<MWActivityDetailViewController>(std::move(data), hideBottomTabBar);
}

// Only the empty scroll view is made here; the labels and the picture wait for resetUI, which runs
// when a detail has arrived.
void MWActivityDetailViewController::viewDidLoad() {
    MWBaseViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(ui::Color::whiteColor());
    scrollView_ = ui::make<ui::ScrollView>(ui::Rect(0, 0, root->bounds().width(), root->bounds().height()));
    // The page is built at the screen's size and then fitted under the bar (and over the tab bar when it
    // shows): the scroll view follows, so the foot of the text and the links scroll into view.
    scrollView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setBounces(true);
    root->addSubview(scrollView_);
    setBackIconButton();
}

void MWActivityDetailViewController::setDetailTitle(const std::string& title) {
    navTitle_ = title;
    setNavBarTitle(title);
}

void MWActivityDetailViewController::updateTitle() {
    // Without a record the bar keeps the title it has.
    if (data_) setDetailTitle(data_->title.value_or(""));
}

void MWActivityDetailViewController::showTabBar(bool show) {
    // The hook is tested first because calling an empty std::function throws.
    if (const auto& hide = tabBarHider()) hide(!show);
}

// Returns a reference, so the caller installs or replaces the hook by assigning to the result. The
// object is never deleted and therefore stays usable while other statics are destroyed.
std::function<void(bool hide)>& MWActivityDetailViewController::tabBarHider() {
    // Set once at launch and kept for the whole run.
    static auto* hider = new std::function<void(bool hide)>();
    return *hider;
}

void MWActivityDetailViewController::viewWillAppear(bool animated) {
    MWBaseViewController::viewWillAppear(animated);
    updateTitle();
    showTabBar(false);
    // detailData_ stays null after a failure or a cancelled request, so coming back to the page
    // asks again; once a detail is stored, later appearances send nothing.
    if (!detailData_) {
        sendRequest();
    }
}

void MWActivityDetailViewController::viewDidAppear(bool animated) {
    MWBaseViewController::viewDidAppear(animated);
    // Repeats the call made in viewWillAppear, so a tab bar shown between the two callbacks is
    // hidden again.
    showTabBar(false);
}

void MWActivityDetailViewController::viewWillDisappear(bool animated) {
    MWBaseViewController::viewWillDisappear(animated);
    // Both steps belong together: cancelRequest drops the action without any callback to this
    // page, so nothing else would take the loading view away.
    removeLoadingView();
    cancelRequest();
}

void MWActivityDetailViewController::backDidClicked(ui::Button&) {
    // viewWillDisappear leaves the tab bar as it is, so going back has to show it here; a further
    // page pushed on top does not bring it back.
    showTabBar(true);
    if (auto nav = navigationController()) nav->popViewController(true);
}

void MWActivityDetailViewController::playingButtonPressed() {
    MWPlayerManager::sharedInstance()->enterPlayingViewButtonPressed(navigationController());
}

std::shared_ptr<MWBaseAction> MWActivityDetailViewController::makeRequest() {
    // A page without a record asks for id 0.
    return std::make_shared<MWActivityDetailAction>(data_ ? static_cast<uint32_t>(data_->ID) : 0);
}

void MWActivityDetailViewController::sendRequest() {
    if (request_) return;
    removeEmptyView();
    showLoadingView();
    // request_ is set before start(), so that an answer given during the call already passes the
    // comparison in onAction.
    request_ = makeRequest();
    request_->setActionDelegate(std::dynamic_pointer_cast<MWBaseActionDelegate>(shared_from_this()));
    // This copy keeps the action alive until start() returns, even if onAction resets request_ in
    // the meantime.
    auto running = request_;
    running->start();
}

void MWActivityDetailViewController::cancelRequest() {
    if (!request_) return;
    // Moving the pointer out empties request_ first, so the page counts as idle and a late
    // callback from this action no longer matches.
    auto request = std::move(request_);
    request->setActionDelegate({});
    request->cancel();
}

void MWActivityDetailViewController::takeDetail(const std::shared_ptr<MWActivityDetailData>& detail) {
    detailData_ = detail;
    // Sent when the detail arrives, with the id from the reply rather than the one from the
    // record.
    MWRozAdazServantHelper::sendCommReportWithType(kActivityDetailReportType, detail->activityId);
}

void MWActivityDetailViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                              const MWActionData& data) {
    // Ignores an action that was cancelled or replaced, so an old answer cannot overwrite the
    // page.
    if (action != request_) return;
    request_.reset();
    auto detail = data.as<MWActivityDetailData>();
    // An answer of another type becomes an empty detail: takeDetail needs an object to read, and a
    // non-null detailData_ keeps viewWillAppear from asking again.
    if (!detail) detail = std::make_shared<MWActivityDetailData>();
    // Must come before updateTitle and resetUI, since the derived page may replace data_ here and
    // both of them read the stored state.
    takeDetail(detail);
    updateTitle();
    resetUI();
    removeLoadingView();
}

void MWActivityDetailViewController::onAction(const std::shared_ptr<MWBaseAction>& action,
                                              const core::Error& error) {
    if (action != request_) return;
    request_.reset();
    removeLoadingView();
    // Code -4 counts as offline only in the service domain; the same number from another domain
    // gets the general failure text.
    const bool offline = error.domain == kMWServiceErrorDomain && error.code == -4;
    showErrorView(offline ? kNoNetworkText : kLoadFailedText);
}

void MWActivityDetailViewController::touchEmptyView() {
    removeEmptyView();
    // sendRequest does nothing while a request is running, so repeated taps cannot start a second
    // one.
    sendRequest();
}

void MWActivityDetailViewController::showLoadingView() {
    // Removes an earlier view first, so loadingView_ always refers to the only one on the page.
    removeLoadingView();
    loadingView_ = MWNewLoadingView::create();
    loadingView_->setFrame(ui::Rect(0, 0, view()->bounds().width(), view()->bounds().height()));
    view()->addSubview(loadingView_);
}

void MWActivityDetailViewController::removeLoadingView() {
    if (!loadingView_) return;
    loadingView_->removeFromSuperview();
    loadingView_.reset();
}

std::shared_ptr<MWEmptyView> MWActivityDetailViewController::emptyView() {
    // Asking view() would load the view; without this test a mere query could build the page.
    if (!isViewLoaded()) return nullptr;
    return std::dynamic_pointer_cast<MWEmptyView>(view()->viewWithTag(kEmptyViewTag));
}

void MWActivityDetailViewController::showErrorView(const std::string& text) {
    removeEmptyView();
    auto empty = MWEmptyView::initWithContent(text, true);
    empty->setEmptyViewTouchDelegate(std::dynamic_pointer_cast<MWEmptyViewTouchDelegate>(shared_from_this()));
    empty->setTag(kEmptyViewTag);
    empty->setFrame(ui::Rect(0, 0, view()->bounds().width(), view()->bounds().height()));
    view()->addSubview(empty);
}

void MWActivityDetailViewController::removeEmptyView() {
    if (!isViewLoaded()) return;
    // Loops until the tag is no longer found, so several views left with it would all go.
    while (auto empty = view()->viewWithTag(kEmptyViewTag))
        empty->removeFromSuperview();
}

void MWActivityDetailViewController::resetUI() {
    // Loads the view if needed, so that viewDidLoad has created scrollView_ before anything is
    // added to it.
    view();
    const double x = kActivityDetailMargin, width = kActivityDetailWidth;
    // titleLabel_ stands for all four views: they are created together once and only refilled
    // afterwards. They stack as title 10 to 34, date 36 to 52, picture 58 to 208, and text from
    // 218.
    if (!titleLabel_) {
        titleLabel_ = ui::make<ui::Label>(ui::Rect(x, 10, width, 24));
        titleLabel_->setFont(ui::Font::boldSystem(17));
        scrollView_->addSubview(titleLabel_);
        dateLabel_ = ui::make<ui::Label>(ui::Rect(x, 36, width, 16));
        dateLabel_->setFont(ui::Font::system(12));
        dateLabel_->setTextColor(ui::Color::gray());
        scrollView_->addSubview(dateLabel_);
        imageView_ = ui::make<MWNetImageView>(ui::Rect(x, 58, width, 150));
        imageView_->setDefaultImage(ui::Image::named("activity_zone_cell_default.png"));
        scrollView_->addSubview(imageView_);
        textLabel_ = ui::make<MWCustomLabel>(ui::Rect(x, 218, width, 20));
        textLabel_->setNumberOfLines(0);
        textLabel_->setFont(ui::Font::system(14));
        scrollView_->addSubview(textLabel_);
    }
    // The record can still be missing, for instance when a whole-detail reply carried none; title,
    // date and picture path are then empty.
    titleLabel_->setText(data_ ? data_->title.value_or("") : "");
    dateLabel_->setText(data_ ? MWDateCategories::stringValue(data_->beginTime) : "");
    imageView_->setUrlPath(data_ ? data_->picUrl.value_or("") : "");

    const std::string text = activityDetailSingleBreaks(detailData_ ? detailData_->content : "");
    // The styled text is built once from the first text: a later detail needs a new label.
    if (textLabel_->attributedText() && *textLabel_->attributedText() != text) {
        // The new label takes over the frame and font of the old one; when the text is unchanged
        // the label is kept.
        auto fresh = ui::make<MWCustomLabel>(textLabel_->frame());
        fresh->setNumberOfLines(0);
        fresh->setFont(textLabel_->font());
        textLabel_->removeFromSuperview();
        textLabel_ = fresh;
        scrollView_->addSubview(textLabel_);
    }
    textLabel_->setText(text);
    ui::Rect textFrame = textLabel_->frame();
    // Measured after setText, at the column width and with a minimum of 20. A text 400 high ends
    // at 218 + 400 = 618, an empty one at 238.
    textFrame.size.height =
        std::max(20, textLabel_->getAttributedStringHeightWidthValue(static_cast<int>(width)));
    textLabel_->setFrame(textFrame);
    double bottom = textFrame.maxY();

    // The links are rebuilt on each call, so no row keeps an index into an earlier urlList.
    if (linksView_) {
        linksView_->removeFromSuperview();
        linksView_.reset();
    }
    // The flag is read only here, so changing it after the content is built takes effect at the
    // next resetUI.
    if (detailData_ && !detailData_->urlList.empty() && !notShowJumpLink_) {
        const auto& links = detailData_->urlList;
        // With the text ending at 618 and two links, this view starts at 638, is 66 high and ends
        // at 704; the content height below becomes 724.
        linksView_ = ui::make<ui::View>(
            ui::Rect(x, bottom + 20, width, kLinkRowHeight * static_cast<double>(links.size())));
        for (size_t i = 0; i < links.size(); ++i) {
            auto label = ui::make<ui::Label>(ui::Rect(0, kLinkRowHeight * static_cast<double>(i), width, 30));
            label->setFont(ui::Font::system(18));
            label->setTextAlignment(ui::TextAlignment::Left);
            label->setTextColor(ui::Color::blueColor());
            label->setText(links[i].urlText);
            label->setTag(static_cast<int>(i));
            label->setUserInteractionEnabled(true);
            auto tap = std::make_shared<ui::TapGestureRecognizer>();
            std::weak_ptr<MWActivityDetailViewController> weakSelf =
                std::static_pointer_cast<MWActivityDetailViewController>(shared_from_this());
            const int index = static_cast<int>(i);
            // The handler holds the page weakly: the page owns these views and, through them, the
            // handler, so a strong pointer would form a cycle and keep the page alive.
            tap->addHandler([weakSelf, index](ui::GestureRecognizer&) {
                if (auto self = weakSelf.lock()) self->didSelectLinkAtIndex(index);
            });
            label->addGestureRecognizer(tap);
            linksView_->addSubview(label);
        }
        scrollView_->addSubview(linksView_);
        bottom = linksView_->frame().maxY();
    }
    scrollView_->setContentSize(ui::Size{scrollView_->bounds().width(), bottom + 20});
}

std::vector<std::shared_ptr<ui::Label>> MWActivityDetailViewController::linkLabels() const {
    std::vector<std::shared_ptr<ui::Label>> labels;
    // No links view means an empty result, whether the links are hidden or the detail has none.
    if (!linksView_) return labels;
    for (const auto& sub : linksView_->subviews())
        if (auto label = std::dynamic_pointer_cast<ui::Label>(sub)) labels.push_back(label);
    return labels;
}

void MWActivityDetailViewController::didSelectLinkAtIndex(int index) {
    // The negative test comes before the cast, because -1 as size_t would be a huge number.
    if (!detailData_ || index < 0 || static_cast<size_t>(index) >= detailData_->urlList.size()) return;
    auto banner =
        MWHomeBannerData::dataWithMWActivityUrlData(detailData_->urlList[static_cast<size_t>(index)]);
    MWBannerHelper::onClickActivity(banner);
    if (banner) banner->deleteSelf();
}

// ---- MWOneActivityWholeDetailViewController ----

MWOneActivityWholeDetailViewController::MWOneActivityWholeDetailViewController(uint32_t activityId,
                                                                               bool hideBottomTabBar,
                                                                               std::string title)
    : MWActivityDetailViewController(nullptr, hideBottomTabBar), activityId_(activityId),
      theTitle_(std::move(title)) {}

std::shared_ptr<MWOneActivityWholeDetailViewController>
MWOneActivityWholeDetailViewController::initWithActiviyId(uint32_t activityId, bool hideBottomTabBar,
                                                          const std::string& title) {
    auto page = std::make_shared<MWOneActivityWholeDetailViewController>(activityId, hideBottomTabBar, title);
    // Reported at creation, before any request, so the report goes out even if the detail never
    // loads.
    MWRozAdazServantHelper::sendCommReportWithType(kActivityDetailReportType, activityId);
    return page;
}

std::shared_ptr<MWBaseAction> MWOneActivityWholeDetailViewController::makeRequest() {
    // The id comes from the page itself, since data_ is null until a reply brings the record.
    return std::make_shared<MWOneActivityWholeDetailAction>(activityId_, 3);
}

void MWOneActivityWholeDetailViewController::takeDetail(const std::shared_ptr<MWActivityDetailData>& detail) {
    // Sets the field directly instead of calling the base method, which would send the report a
    // second time.
    detailData_ = detail;
    if (detail->businessData) data_ = detail->businessData;
}

void MWOneActivityWholeDetailViewController::updateTitle() {
    // The bar keeps the given or default title; the record's own title appears only in the label
    // that resetUI fills.
    setDetailTitle(theTitle_.empty() ? kDefaultTitle : theTitle_);
}
