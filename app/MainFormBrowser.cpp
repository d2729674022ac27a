// The imports from installed browsers, the browser launch and the launcher.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>

#include "BesideTheWindow.h"
#include "FilePaths.h"
#include "MainForm.h"
#include "ProgressDisplay.h"
#include "RunningAction.h"
#include "quor/core/Import.h"
#include "quor/core/Launch.h"
#include "quor/platform/SpecialFolders.h"

namespace quor::app {

namespace {

// Both imports read from the user's local application data folder.
std::filesystem::path localAppData()
{
    return platform::GetSpecialFolderPath(platform::SpecialFolder::LocalAppData);
}

} // namespace

bool TForm1::confirmImport(const std::filesystem::path& sourceDir, const QString& browserName)
{
    // The overwrite question comes first, then the check for a running source browser, then the
    // Quor profile check. A refusal or a running source stops the import.
    if (!m_dialogs.question(tr("Warning"),
                            tr("Any existing Quor profile data will be overwritten. Continue?"))) {
        return false;
    }
    if (core::isSourceBrowserRunning(sourceDir)) {
        m_dialogs.warning(
            tr("Warning"),
            tr("%1 is running. Close it before you import its data, so that its files are "
               "complete.")
                .arg(browserName));
        return false;
    }
    return confirmProfileNotInUse();
}

void TForm1::reportImport(const core::Outcome& outcome)
{
    if (!outcome.succeeded()) {
        reportUnfinished(outcome);
        return;
    }
    // On success, a non-empty message is shown as a note below the completion text.
    const QString note = QString::fromStdString(outcome.message());
    m_dialogs.information(tr("Info"),
                          note.isEmpty() ? tr("Import complete!")
                                         : tr("Import complete!") + "\n\n" + note);
}

void TForm1::Button3Click()
{
    const auto appData = localAppData();
    if (!confirmImport(core::chromeUserDataDir(appData), tr("Google Chrome"))) {
        return;
    }
    // The Chrome import has no progress display and no Cancel, so only the busy state and the
    // disabled buttons apply.
    const RunningAction running(*this, nullptr, {}, nullptr, nullptr);
    reportImport(
        runBesideTheWindow([&] { return core::importFromChrome(m_layout.profileDir(), appData); }));
}

void TForm1::Button5Click()
{
    const auto appData = localAppData();
    if (!confirmImport(core::chromiumUserDataDir(appData), tr("Chromium"))) {
        return;
    }
    // A range of 0 to 1 with a minimum duration of 0 shows the dialog at once; the relay is
    // started with the real total once the copy reports one.
    QProgressDialog dialog(tr("Copying Chromium's user data..."), tr("Cancel"), 0, 1, this);
    dialog.setObjectName("ImportProgress");
    dialog.setWindowTitle(tr("Import from Chromium"));
    // While this window-modal dialog is up, the main window takes no input.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    auto* bar = new QProgressBar(&dialog);
    auto* status = new QLabel(&dialog);
    dialog.setBar(bar);
    dialog.setLabel(status);
    ProgressDisplay display(bar, status);
    // Cancel sets m_cancelRequested, and the copy callback returns false to the copy on its next
    // call.
    connect(&dialog, &QProgressDialog::canceled, this, &TForm1::cancelRunningAction);

    const RunningAction running(*this, nullptr, {}, nullptr, nullptr);
    // The relay restarts only when the reported total changes. A first call with a total of 500
    // starts it; later calls with 500 only report.
    std::optional<std::int64_t> announcedTotal;
    const auto copyProgress = [&](const core::CopyProgress& p) {
        const auto total = static_cast<std::int64_t>(p.bytesTotal);
        if (total != announcedTotal) {
            announcedTotal = total;
            m_progressRelay.start(display, total);
        }
        m_progressRelay.report(
            display, QString::fromStdString(p.currentFile), static_cast<std::int64_t>(p.bytesDone));
        return !m_cancelRequested;
    };
    const auto outcome = runBesideTheWindow(
        [&] { return core::importFromChromium(m_layout.profileDir(), appData, copyProgress); });
    // reset hides the dialog, with autoClose at its default, before the outcome box appears.
    dialog.reset();
    reportImport(outcome);
}

void TForm1::Button1Click()
{
    // Launching uses no worker thread and no busy state. A failure is reported; success shows
    // nothing.
    const auto outcome = core::launchBrowser(m_layout);
    if (!outcome.succeeded()) {
        reportUnfinished(outcome);
    }
}

std::optional<QString> TForm1::SaveDialog1()
{
    // The name offered is Quor.desktop in the home directory.
    return m_dialogs.saveFile(tr("Save a launcher for Quor"),
                              QDir::home().filePath(QStringLiteral("Quor.desktop")),
                              tr("Desktop launchers (*.desktop)"),
                              QStringLiteral("desktop"));
}

void TForm1::Button4Click()
{
    const auto chosen = SaveDialog1();
    if (!chosen) {
        return;
    }
    // The chosen name goes through launcherFileName before use, and Edit1's text is passed on as a
    // UTF-8 std::string.
    const auto outcome = core::CreateBrowserShortcut(m_layout,
                                                     m_layout.browserExecutable(),
                                                     core::launcherFileName(toPath(*chosen)),
                                                     Edit1->text().toStdString());
    if (!outcome.succeeded()) {
        reportUnfinished(outcome);
    }
}

} // namespace quor::app
