/*
 * Declares the Qt implementation of UserDialogs. The class is final, and each method overrides one
 * pure virtual of the interface with a modal Qt message box or file dialog over whichever window
 * is active.
 */
#pragma once

#include "UserDialogs.h"

namespace quor::app {

// The real dialogs, owned by whichever window is active.
class QtUserDialogs final : public UserDialogs
{
public:
    void information(const QString& caption, const QString& text) override;
    void warning(const QString& caption, const QString& text) override;
    void error(const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;
    std::optional<QString>
    openFile(const QString& title, const QString& startName, const QString& filter) override;
    std::optional<QString> saveFile(const QString& title,
                                    const QString& startName,
                                    const QString& filter,
                                    const QString& defaultSuffix) override;
};

} // namespace quor::app
