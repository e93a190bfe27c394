#pragma once
// MWMButton: the view of a touch object of the companion's scene: a clear button over the object's
// rectangle that knows its object and the scene events a touch can start (the object's event_ids that the
// scene holds, in list order). Its tag is the object id.
//
// Thread contract: main thread only.
#include <memory>
#include <vector>

#include "app/companion/CDMEvent.h"
#include "app/companion/CDMObject.h"
#include "platform/ui/Button.h"

class MWMButton : public ui::Button {
public:
    explicit MWMButton(ui::Rect frame = {}) : ui::Button(frame, ui::ButtonType::Custom) {}

    const std::shared_ptr<CDMObject>& object() const { return object_; }
    void setObject(std::shared_ptr<CDMObject> object) { object_ = std::move(object); }
    const std::vector<std::shared_ptr<CDMEvent>>& events() const { return events_; }
    void setEvents(std::vector<std::shared_ptr<CDMEvent>> events) { events_ = std::move(events); }

private:
    std::shared_ptr<CDMObject> object_;
    std::vector<std::shared_ptr<CDMEvent>> events_;
};
