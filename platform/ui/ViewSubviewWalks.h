#pragma once
// Private to the files of View: the walks of subview lists that go on (View::forEachSubviewHeld) and how a
// list that changes under a walk keeps the buffer the walk goes through. Main thread only, as views are.
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// The subview lists being walked (their buffers, innermost walk last) and the lists set aside for them.
struct SubviewWalks {
    std::vector<const ViewPtr*> buffers;
    std::vector<std::vector<ViewPtr>> setAside;
};

inline SubviewWalks& subviewWalks() {
    thread_local SubviewWalks walks;
    return walks;
}

// Called before a subview list changes or goes: when a walk is going through it, its buffer is set aside
// (holding its views) until the outermost walk ends, and the list goes on as a copy.
void keepListForWalks(std::vector<ViewPtr>& subs);

template <typename F> void View::forEachSubviewHeld(View& view, const F& f) {
    // The walk goes through the list's own buffer: a change to the list while the walk is on sets that
    // buffer aside first (keepListForWalks), so nothing is copied unless the tree changes under the walk.
    if (view.subviews_.empty()) {
        return;
    }
    SubviewWalks& walks = subviewWalks();
    const ViewPtr* it = view.subviews_.data();
    const ViewPtr* const end = it + view.subviews_.size();
    walks.buffers.push_back(it);
    struct Walk {
        SubviewWalks& walks;
        ~Walk() {
            walks.buffers.pop_back();
            if (walks.buffers.empty() && !walks.setAside.empty()) {
                // Freed outside the list: a view's destructor may start a walk of its own.
                auto done = std::move(walks.setAside);
                walks.setAside.clear();
            }
        }
    } walk{walks};
    for (; it != end; ++it) {
        f(**it);
    }
}

} // namespace ui
