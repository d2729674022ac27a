/*
 * Shows an exception from a window handler in an error box, with its message ending in a full
 * stop.
 */
#include "ErrorReport.h"

#include <exception>

#include "AppTexts.h"

namespace quor::app {

QString withFullStop(const QString& message)
{
    if (message.isEmpty() || message.back() <= QChar(u'.')) {
        return message;
    }
    // For example, "Disk full" becomes "Disk full.".
    return message + u'.';
}

void runGuarded(UserDialogs& dialogs, const std::function<void()>& handler)
{
    // Only std::exception is caught; anything else leaves runGuarded.
    try {
        handler();
    } catch (const std::exception& e) {
        dialogs.error(QString::fromUtf8(kApplicationTitle),
                      withFullStop(QString::fromUtf8(e.what())));
    }
}

} // namespace quor::app
