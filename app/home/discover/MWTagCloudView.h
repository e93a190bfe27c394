#pragma once
// MWTagCloudView: the hot-word cloud of the search screen. It asks its data source for the number of words
// (the view shows at most kMaxTags of them) and the word at each index whenever it is reloaded, lays them
// out as rounded buttons in rows, and reports a tapped word by its index.
//
// Threads: main thread only. The data source is not retained.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

class MWTagCloudDataSource {
public:
    virtual ~MWTagCloudDataSource() = default;
    virtual size_t numberOfTags() = 0;
    virtual std::string tagAtIndex(size_t index) = 0;
    virtual void didSelectTagAtIndex(size_t index) { (void)index; }
};

class MWTagCloudView : public ui::View {
public:
    static constexpr size_t kMaxTags = 10;
    explicit MWTagCloudView(const ui::Rect& frame) : ui::View(frame) {}

    void setDataSource(std::weak_ptr<MWTagCloudDataSource> d) { dataSource_ = std::move(d); }
    // Asks the data source again and lays the words out.
    void reloadData();
    const std::vector<std::shared_ptr<ui::Button>>& tagButtons() const { return buttons_; }

private:
    std::weak_ptr<MWTagCloudDataSource> dataSource_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
};
