/*
 * Sets up the main window and the handlers that need no archive work: the about box, the privacy
 * switch, the cache note and the running-browser warning. The constructor builds the controls,
 * wraps both progress bars in displays, creates the about box, connects the signals and sets the
 * caption. Every handler connected here except Cancel goes through guarded, so an exception shows
 * an error box and the window stays open. Showing the window warns about a running browser and
 * reads the privacy switch.
 */
#include "MainForm.h"

#include <QCheckBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

#include "About.h"
#include "AppTexts.h"
#include "ClickableLabel.h"
#include "ErrorReport.h"
#include "quor/core/Privacy.h"
#include "quor/platform/Processes.h"

namespace quor::app {

TForm1::TForm1(core::ProgramLayout layout, UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent)
    , m_layout(std::move(layout))
    , m_dialogs(dialogs)
{
    setObjectName("Form1");
    buildForm();
    // The displays take the bars and status labels that buildForm created, so they must follow it;
    // connecting the handlers also needs those controls.
    m_backupProgress.emplace(ProgressBar1, BackupStatus);
    m_restoreProgress.emplace(ProgressBar2, RestoreStatus);
    m_aboutBox = new TAboutBox(this);
    connectHandlers();
    connectArchiveEvents();
    FormCreate();
}

void TForm1::guarded(void (TForm1::*handler)())
{
    // The member pointer is called on this inside the guard, so one helper serves every handler
    // that takes no arguments.
    runGuarded(m_dialogs, [this, handler] { (this->*handler)(); });
}

void TForm1::connectHandlers()
{
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded(&TForm1::BitBtn1Click); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded(&TForm1::BitBtn2Click); });
    // Cancel is not guarded; it only sets a flag and asks the running archive to stop.
    connect(CancelBackup, &QPushButton::clicked, this, &TForm1::cancelRunningAction);
    connect(CancelRestore, &QPushButton::clicked, this, &TForm1::cancelRunningAction);
    connect(Button1, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button1Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button3Click); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button4Click); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button5Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded(&TForm1::Button2Click); });
    // Every change of state runs the switch, the one FormShow makes too.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { guarded(&TForm1::CheckBox1Click); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { guarded(&TForm1::CheckBox2Click); });
    connect(Label9, &ClickableLabel::clicked, this, [this] { guarded(&TForm1::Label9Click); });
}

void TForm1::FormCreate()
{
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring from minimized. Only
    // a show made by the application runs FormShow.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TForm1::FormShow()
{
    // Each step on its own: a failing one is reported and the rest still runs.
    guarded(&TForm1::warnAboutRunningBrowser);
    guarded(&TForm1::showPrivacySwitchState);
    PageControl1->setTabText(PageControl1->indexOf(TabSheet4), tr("Import"));
}

void TForm1::warnAboutRunningBrowser()
{
    // Either a process with the browser's file name or a profile in use is enough to give the
    // warning.
    const std::string browserName = m_layout.browserExecutable().filename().string();
    if (platform::IsProcessRunning(browserName, false) ||
        platform::isProfileInUse(m_layout.profileDir())) {
        m_dialogs.warning(tr("Warning"),
                          tr("Please close all running browser instances before you continue!"));
    }
}

void TForm1::showPrivacySwitchState()
{
    CheckBox1->setChecked(core::privacySwitchOn(m_layout.privacyFile()));
}

void TForm1::Button2Click()
{
    // Calling show alone would leave an already open box behind other windows; raise and
    // activateWindow bring it to the front.
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

void TForm1::CheckBox1Click()
{
    core::setPrivacySwitch(m_layout.privacyFile(), CheckBox1->isChecked());
}

void TForm1::CheckBox2Click()
{
    // The note appears only when the box is ticked, not when it is cleared.
    if (CheckBox2->isChecked()) {
        m_dialogs.information(
            tr("Delete Cache"),
            tr("Application may hang a few seconds before the backup starts when you have "
               "a lot of cached files.  Just be patient."));
    }
}

void TForm1::Label9Click()
{
    m_dialogs.warning(
        tr("Warning"),
        tr("With this option you can disable sporadic outgoing connections to servers for update "
           "checks, outdated plugins, safe browsing list, translation etc.") +
            QStringLiteral("\n\n") +
            tr("Attention: This can impair the browser functionality and some components may not "
               "work as they should."));
}

} // namespace quor::app
