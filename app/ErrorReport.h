#pragma once

#include <functional>

#include <QString>

#include "UserDialogs.h"

namespace quor::app {

// The message as an error box shows it: a full stop is appended unless the
// text ends in one or in a character of lower code ("Failed!" stays).
QString withFullStop(const QString& message);

// Runs a window handler. An exception out of it is shown in an error box
// captioned with the application title; the window goes on.
void runGuarded(UserDialogs& dialogs, const std::function<void()>& handler);

} // namespace quor::app
