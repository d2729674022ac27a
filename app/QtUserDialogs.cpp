/*
 * Implements UserDialogs with QMessageBox and QFileDialog, each shown modally over the
 * application's active window. When the user cancels a file dialog, it gives back an empty name or
 * a rejected result, and both become std::nullopt.
 */
#include "QtUserDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace quor::app {

namespace {

QWidget* owner()
{
    // activeWindow is null when no window of the application is active, and the dialog then opens
    // without a parent.
    return QApplication::activeWindow();
}

std::optional<QString> chosen(const QString& name)
{
    // getOpenFileName returns an empty string when cancelled, and that is turned into
    // std::nullopt.
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

} // namespace

void QtUserDialogs::information(const QString& caption, const QString& text)
{
    QMessageBox::information(owner(), caption, text);
}

void QtUserDialogs::warning(const QString& caption, const QString& text)
{
    QMessageBox::warning(owner(), caption, text);
}

void QtUserDialogs::error(const QString& caption, const QString& text)
{
    QMessageBox::critical(owner(), caption, text);
}

bool QtUserDialogs::question(const QString& caption, const QString& text)
{
    // The question uses the warning icon and makes No the default button, so only an explicit Yes
    // returns true.
    return QMessageBox::warning(
               owner(), caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString>
QtUserDialogs::openFile(const QString& title, const QString& startName, const QString& filter)
{
    return chosen(QFileDialog::getOpenFileName(owner(), title, startName, filter));
}

std::optional<QString> QtUserDialogs::saveFile(const QString& title,
                                               const QString& startName,
                                               const QString& filter,
                                               const QString& defaultSuffix)
{
    // A dialog object is built, rather than calling getSaveFileName, so that setDefaultSuffix
    // applies: a typed name with no suffix gets defaultSuffix appended. A rejected dialog or an
    // empty selection gives std::nullopt.
    QFileDialog dialog(owner(), title, startName, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace quor::app
