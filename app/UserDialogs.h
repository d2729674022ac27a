#pragma once

#include <optional>

#include <QString>

namespace quor::app {

// Every message box, question and file dialog of the window goes through
// here, so tests can answer them by script.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;
    UserDialogs() = default;
    UserDialogs(const UserDialogs&) = delete;
    UserDialogs& operator=(const UserDialogs&) = delete;
    UserDialogs(UserDialogs&&) = delete;
    UserDialogs& operator=(UserDialogs&&) = delete;

    virtual void information(const QString& caption, const QString& text) = 0;
    virtual void warning(const QString& caption, const QString& text) = 0;
    virtual void error(const QString& caption, const QString& text) = 0;

    // Yes and No buttons with a warning icon; true for Yes.
    virtual bool question(const QString& caption, const QString& text) = 0;

    // The chosen file, or nothing when the user cancels.
    virtual std::optional<QString>
    openFile(const QString& title, const QString& startName, const QString& filter) = 0;
    virtual std::optional<QString> saveFile(const QString& title,
                                            const QString& startName,
                                            const QString& filter,
                                            const QString& defaultSuffix) = 0;
};

} // namespace quor::app
