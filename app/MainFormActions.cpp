// What every long action shares: the busy state, cancelling, closing the
// window while one runs, and reporting an outcome that is not a success.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include "About.h"
#include "ErrorReport.h"
#include "MainForm.h"
#include "RunningAction.h"
#include "quor/platform/Processes.h"

namespace quor::app {

// A scope guard for one long action. Constructing it marks the form busy, clears any earlier
// cancel request, records the archive that Cancel should reach and disables the profile buttons. A
// null button or cancel button, as the imports pass, is skipped.
TForm1::RunningAction::RunningAction(TForm1& form,
                                     QPushButton* button,
                                     QString idleCaption,
                                     QPushButton* cancel,
                                     archive::TSevenZip* archive)
    : m_form(form)
    , m_button(button)
    , m_idleCaption(std::move(idleCaption))
    , m_cancel(cancel)
{
    m_form.m_running = true;
    m_form.m_cancelRequested = false;
    m_form.m_runningArchive = archive;
    m_form.setProfileActionsEnabled(false);
    if (m_button != nullptr) {
        m_button->setText(tr("Running..."));
    }
    if (m_cancel != nullptr) {
        m_cancel->setEnabled(true);
    }
    // Show the new state before work that may take a while to report.
    QCoreApplication::processEvents();
}

// Undoes the constructor. If a close was asked for meanwhile, close is queued for after the
// handler returns, when m_running is already false, so closeEvent lets it through.
TForm1::RunningAction::~RunningAction()
{
    if (m_cancel != nullptr) {
        m_cancel->setEnabled(false);
    }
    if (m_button != nullptr) {
        m_button->setText(m_idleCaption);
    }
    m_form.setProfileActionsEnabled(true);
    m_form.m_runningArchive = nullptr;
    m_form.m_running = false;
    if (m_form.m_closeWhenDone) {
        QTimer::singleShot(0, &m_form, &QWidget::close);
    }
}

void TForm1::setProfileActionsEnabled(bool enabled)
{
    // Only the backup, restore, both import and launch buttons are switched; the about and
    // launcher buttons stay usable.
    for (QPushButton* button : {BitBtn1, BitBtn2, Button3, Button5, Button1}) {
        button->setEnabled(enabled);
    }
}

void TForm1::cancelRunningAction()
{
    // The flag reaches work that polls it, such as the Chromium copy callback, while a running
    // archive is told directly.
    m_cancelRequested = true;
    if (m_runningArchive != nullptr) {
        m_runningArchive->Cancel();
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!m_running) {
        // With nothing running, the about box is closed together with the window.
        m_aboutBox->close();
        QMainWindow::closeEvent(event);
        return;
    }
    // The action's handler is still on the stack: close once it has returned.
    event->ignore();
    // The question is asked only once. After a yes, later close attempts are ignored without
    // asking until the action ends.
    if (!m_closeWhenDone && m_dialogs.question(tr("Warning"),
                                               tr("An action is still running. Cancel it and close "
                                                  "the window when it has stopped?"))) {
        m_closeWhenDone = true;
        cancelRunningAction();
    }
}

bool TForm1::confirmProfileNotInUse()
{
    if (!platform::isProfileInUse(m_layout.profileDir())) {
        return true;
    }
    return m_dialogs.question(
        tr("Warning"),
        tr("The portable profile is in use by a running browser. Close the browser first, "
           "or the result may be incomplete. Continue anyway?"));
}

void TForm1::reportUnfinished(const core::Outcome& outcome)
{
    const QString message = QString::fromStdString(outcome.message());
    // A cancelled outcome is shown as information, not as a warning. An empty message gets a
    // general text, and only failure messages get a full stop.
    if (outcome.cancelled()) {
        m_dialogs.information(tr("Info"),
                              message.isEmpty() ? tr("The action was cancelled.") : message);
        return;
    }
    m_dialogs.warning(tr("Warning"),
                      message.isEmpty() ? tr("The action failed.") : withFullStop(message));
}

} // namespace quor::app
