#pragma once
// A notification handler that calls a method of an object held weakly, for the screens and views whose
// observers must not keep them alive:
//
//     std::weak_ptr<MyScreen> weak = self();
//     observers_.push_back(center.addObserver(name, weakNotificationHandler(weak, &MyScreen::refresh)));
//
// Once the object is gone the handler does nothing. The handler runs on the thread that posts, like any
// other; the object's own thread rule applies.
#include <memory>

#include "platform/core/NotificationCenter.h"

template <class T>
core::NotificationCenter::Handler weakNotificationHandler(std::weak_ptr<T> weak, void (T::*method)()) {
    return [weak = std::move(weak), method](const core::Notification&) {
        if (auto object = weak.lock()) {
            ((*object).*method)();
        }
    };
}
