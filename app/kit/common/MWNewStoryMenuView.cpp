#include "app/kit/common/MWNewStoryMenuView.h"

#include <string>

#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

bool isInert(int functionType) {
    return functionType >= 13 && functionType <= 18;
}

int functionTypeOf(const core::Json& item) {
    try {
        return std::stoi(item.value("functionType", std::string("19")));
    } catch (const std::exception&) {
        return MWNewStoryMenuView::kNothingChosen;
    }
}

// The item indices of each menu type, in display order.
const std::vector<int>& menuTypeIndices(int type) {
    static const std::vector<std::vector<int>> table = {
        {1, 2, 4},
        {2, 4},
        {9, 2, 4},
        {9, 17, 4},
        {0, 2, 3, 11, 4},
        {13, 2, 12, 11, 4},
        {14, 2, 16, 11, 4},
        {2, 3, 11, 4},
        {2, 12, 11, 4},
        {5, 7, 8, 4},
        {10, 7, 8, 4},
        {8, 4, 6},
        {6, 5, 7, 8, 4},
        {6, 10, 7, 8, 4},
        {5, 7, 8, 4},
        {10, 7, 8, 4},
        {11, 4},
        {6, 7, 8, 4},
        {7, 8, 4},
        {15, 10, 7, 8},
        {15, 5, 7, 8},
        {6, 5, 7, 8},
        {6, 10, 7, 8},
        {15, 10, 7},
        {15, 5, 7},
        {6, 5, 7},
        {6, 10, 7},
        {15},
        {6},
        {15, 8},
        {6, 8},
        {8, 4, 15},
    };
    static const std::vector<int> none;
    return type >= 0 && type < static_cast<int>(table.size()) ? table[static_cast<size_t>(type)] : none;
}

std::shared_ptr<ui::Transition> makeTransition(const std::string& type, const std::string& subtype) {
    auto t = std::make_shared<ui::Transition>();
    t->setType(type);
    t->setSubtype(subtype);
    t->setDuration(0.25);
    return t;
}

} // namespace

// Cell data and cell.

MWNewStoryMenuCellData MWNewStoryMenuCellData::transToCellDataWithDic(const core::Json& item) {
    MWNewStoryMenuCellData data;
    data.imageStr = item.value("image", std::string());
    data.textStr = item.value("text", std::string());
    data.functionType = item.value("functionType", std::string());
    return data;
}

MWNewStoryMenuCell::MWNewStoryMenuCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
    functionImageView_ = ui::make<ui::ImageView>(ui::Rect(20, 11, 30, 30));
    txtlabel_ = ui::make<ui::Label>(ui::Rect(70, 0, 200, 52));
    txtlabel_->setFont(ui::Font::system(18));
    txtlabel_->setBackgroundColor(ui::Color::clear());
    contentView()->addSubview(functionImageView_);
    contentView()->addSubview(txtlabel_);
    separatorLine_ = ui::make<ui::View>(ui::Rect(0, 0, 0, 0));
    separatorLine_->setBackgroundColor(ui::Color::rgb(200, 199, 204));
    separatorLine_->setUserInteractionEnabled(false);
    addSubview(separatorLine_);
}

void MWNewStoryMenuCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    ui::Rect b = bounds();
    separatorLine_->setFrame(ui::Rect(0, b.height() - 0.5, b.width(), 0.5));
}

void MWNewStoryMenuCell::updateCell() {
    functionImageView_->setImageNamed(mydata.imageStr);
    txtlabel_->setText(mydata.textStr);
    int type = functionTypeOf(core::Json{{"functionType", mydata.functionType}});
    txtlabel_->setTextColor(isInert(type) ? ui::Color::rgb(216, 216, 216) : ui::Color::rgb(53, 48, 47));
}

// The menu.

MWNewStoryMenuView::MWNewStoryMenuView() : ui::View(ui::Screen::main().bounds()) {}

std::shared_ptr<MWNewStoryMenuView> MWNewStoryMenuView::init() {
    return std::make_shared<MWNewStoryMenuView>();
}

std::shared_ptr<MWNewStoryMenuView> MWNewStoryMenuView::initWithType(int type) {
    auto menu = std::make_shared<MWNewStoryMenuView>();
    menu->items_.clear();
    menu->initItemsDataWithImageName("myPage_match.png", "参加比赛", 0);
    menu->initItemsDataWithImageName("myPage_check.png", "比赛信息", 1);
    menu->initItemsDataWithImageName("myPage_share.png", "分享", 2);
    menu->initItemsDataWithImageName("myPage_upload.png", "上传", 4);
    menu->initItemsDataWithImageName("myPage_delete.png", "删除", 5);
    menu->initItemsDataWithImageName("myPage_favorite_icon.png", "喜欢", 6);
    menu->initItemsDataWithImageName("myPage_downloading_icon.png", "下载", 7);
    menu->initItemsDataWithImageName("myPage_add.png", "添加到自定义列表", 8);
    menu->initItemsDataWithImageName("myPage_checkAlbum.png", "查看专辑", 9);
    menu->initItemsDataWithImageName("myPage_check.png", "审核信息", 10);
    menu->initItemsDataWithImageName("myPage_favorite_icon.png", "取消喜欢", 11);
    menu->initItemsDataWithImageName("myPage_rename.png", "重命名", 12);
    menu->initItemsDataWithImageName("menulist_upload_negative.png", "已上传", 13);
    menu->initItemsDataWithImageName("menulist_match_negative.png", "参加比赛", 14);
    menu->initItemsDataWithImageName("menulist_match_negative.png", "已参赛", 16);
    menu->initItemsDataWithImageName("menulist_download_negative.png", "已下载", 17);
    menu->initItemsDataWithImageName("menulist_upload_negative.png", "上传", 15);
    menu->initItemsDataWithImageName("myPage_share.png", "分享", 18);
    menu->initTableViewWithArray(menuTypeIndices(type));
    return menu;
}

std::shared_ptr<MWNewStoryMenuView> MWNewStoryMenuView::initWithType(int type, const std::string& title) {
    auto menu = initWithType(type);
    menu->setTitle(title);
    menu->resetBorderView();
    return menu;
}

void MWNewStoryMenuView::initItemsDataWithImageName(const std::string& image, const std::string& text,
                                                    int functionType) {
    items_.push_back({{"image", image}, {"text", text}, {"functionType", std::to_string(functionType)}});
}

void MWNewStoryMenuView::initTableViewWithArray(const std::vector<int>& indices) {
    ui::Rect screen = ui::Screen::main().bounds();
    double w = screen.width(), h = screen.height();
    setFrame(screen);
    typeItems_.clear();
    for (int index : indices) {
        if (index >= 0 && index < static_cast<int>(items_.size())) {
            typeItems_.push_back(items_[static_cast<size_t>(index)]);
        }
    }
    double n = static_cast<double>(typeItems_.size());
    auto self = std::static_pointer_cast<MWNewStoryMenuView>(shared_from_this());

    blackMaskView_ = ui::make<ui::View>(ui::Rect(0, 0, w, h));
    blackMaskView_->setBackgroundColor(ui::Color::black());
    blackMaskView_->setAlpha(0.6);
    auto maskTap = std::make_shared<ui::TapGestureRecognizer>();
    maskTap->addTarget(self, &MWNewStoryMenuView::removeView);
    blackMaskView_->addGestureRecognizer(maskTap);
    addSubview(blackMaskView_);

    double sheetHeight = kRowHeight * n + kHeaderHeight;
    animationView_ = ui::make<ui::View>(ui::Rect(0, h - sheetHeight, w, sheetHeight));
    animationView_->setBackgroundColor(ui::Color::clear());
    addSubview(animationView_);

    borderView_ = ui::make<ui::View>(ui::Rect(0, 86, w, 2));
    borderView_->setBackgroundColor(ui::Color::rgb(108, 188, 69));
    animationView_->addSubview(borderView_);
    auto icon = ui::make<ui::ImageView>(ui::Rect(5, 0, 61, 88));
    icon->setImageNamed("myPage_zireIcon.png");
    animationView_->addSubview(icon);
    auto headerTapArea = ui::make<ui::View>(ui::Rect(0, 0, w, kHeaderHeight));
    headerTapArea->setBackgroundColor(ui::Color::clear());
    auto headerTap = std::make_shared<ui::TapGestureRecognizer>();
    headerTap->addTarget(self, &MWNewStoryMenuView::removeView);
    headerTapArea->addGestureRecognizer(headerTap);
    animationView_->addSubview(headerTapArea);

    tableView_ = ui::make<ui::TableView>(ui::Rect(0, kHeaderHeight, w, kRowHeight * n));
    tableView_->setScrollEnabled(false);
    tableView_->setRowHeight(kRowHeight);
    // The separators run from edge to edge (no inset): the rows draw them, the table none of its own.
    tableView_->setSeparatorStyle(ui::TableViewSeparatorStyle::None);
    tableView_->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    tableView_->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    animationView_->addSubview(tableView_);
}

void MWNewStoryMenuView::resetBorderView() {
    if (title_.empty() || !borderView_) {
        return;
    }
    double w = bounds().width();
    borderView_->setFrame(ui::Rect(0, 58, w, 30));
    auto label = ui::make<ui::Label>(ui::Rect(70, 0, w - 75, 30));
    label->setText(title_);
    label->setBackgroundColor(ui::Color::clear());
    label->setTextColor(ui::Color::whiteColor());
    label->setFont(ui::Font::boldSystem(18));
    borderView_->addSubview(label);
}

std::vector<int32_t> MWNewStoryMenuView::rowFunctionTypes() const {
    std::vector<int32_t> out;
    for (const auto& item : typeItems_) {
        out.push_back(functionTypeOf(item));
    }
    return out;
}

void MWNewStoryMenuView::showMenuView() {
    selectFunction_ = false;
    functionType_ = kNothingChosen;
    closing_ = false;
    if (animationView_) {
        animationView_->setHidden(false);
        animationView_->layer().addAnimation(*makeTransition("push", "fromTop"), "aaa");
    }
    if (blackMaskView_) {
        blackMaskView_->setHidden(false);
        blackMaskView_->layer().addAnimation(*makeTransition("reveal", "fromBottom"), "aaa");
    }
    if (auto window = ui::Application::shared().keyWindow()) {
        window->addSubview(shared_from_this());
    }
}

void MWNewStoryMenuView::removeView() {
    // A second tap while the sheet slides away must not restart the close (the replaced transition
    // would end too, and the delegate would hear of the choice twice).
    if (closing_) {
        return;
    }
    closing_ = true;
    if (!animationView_) {
        animationDidStop(true);
        return;
    }
    std::weak_ptr<MWNewStoryMenuView> weak = std::static_pointer_cast<MWNewStoryMenuView>(shared_from_this());
    auto sheetOut = makeTransition("reveal", "fromBottom");
    sheetOut->setCompletion([weak](bool finished) {
        if (auto self = weak.lock()) {
            self->animationDidStop(finished);
        }
    });
    animationView_->setHidden(true);
    animationView_->layer().addAnimation(*sheetOut, "bbb");
    blackMaskView_->setHidden(true);
    blackMaskView_->layer().addAnimation(*makeTransition("fade", ""), "bbb");
}

void MWNewStoryMenuView::animationDidStop(bool finished) {
    (void)finished;
    auto keep = shared_from_this(); // the window may hold the last reference
    if (selectFunction_) {
        if (auto d = delegate()) {
            d->selectEvent(*this, functionType_);
        }
    }
    removeFromSuperview();
}

int MWNewStoryMenuView::numberOfRowsInSection(ui::TableView&, int) {
    return static_cast<int>(typeItems_.size());
}

std::shared_ptr<ui::TableViewCell> MWNewStoryMenuView::cellForRowAtIndexPath(ui::TableView& table,
                                                                             const ui::IndexPath& ip) {
    auto data = MWNewStoryMenuCellData::transToCellDataWithDic(typeItems_.at(static_cast<size_t>(ip.row)));
    auto cell = std::dynamic_pointer_cast<MWNewStoryMenuCell>(
        table.dequeueReusableCell(MWNewStoryMenuCell::kIdentifier));
    if (!cell) {
        cell = std::make_shared<MWNewStoryMenuCell>(ui::TableViewCellStyle::Default,
                                                    MWNewStoryMenuCell::kIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    cell->mydata = data;
    cell->updateCell();
    return cell;
}

void MWNewStoryMenuView::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) {
    if (ip.row < 0 || ip.row >= static_cast<int>(typeItems_.size())) {
        return;
    }
    functionType_ = functionTypeOf(typeItems_[static_cast<size_t>(ip.row)]);
    if (isInert(functionType_)) {
        return;
    }
    selectFunction_ = true;
    removeView();
}
