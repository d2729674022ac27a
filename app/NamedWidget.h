#pragma once

#include <utility>

namespace quor::app {

// Creates a widget under the name tests and style sheets find it by.
template <typename Widget, typename... Args> Widget* named(const char* objectName, Args&&... args)
{
    auto* widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(objectName);
    return widget;
}

} // namespace quor::app
