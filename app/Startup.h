#pragma once

#include <ostream>

#include "UserDialogs.h"
#include "quor/core/ProgramLayout.h"

namespace quor::app {

// Names the application; its title captions every error box.
void setUpApplication();

// Shows a failure that stops the start: on err and in an error box.
void reportStartupFailure(UserDialogs& dialogs, std::ostream& err, const QString& message);

// False, after reporting how to install it, when the 7-Zip engine cannot be loaded.
bool engineAvailable(UserDialogs& dialogs, std::ostream& err);

// Opens the main window on layout and runs the event loop; returns the exit
// code (1 when the start fails, after reporting why).
int runApplication(UserDialogs& dialogs, const core::ProgramLayout& layout, std::ostream& err);

} // namespace quor::app
