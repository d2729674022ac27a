#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QMainWindow>

#include "ProgressDisplay.h"
#include "ProgressRelay.h"
#include "UserDialogs.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Outcome.h"
#include "quor/core/ProgramLayout.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QProgressDialog;
class QTabWidget;

namespace quor::app {

class ClickableLabel;
class FileNameEdit;
class TAboutBox;

// The main window. Components and handlers keep the names users of the old
// tool know from its documentation; each handler reads the controls, calls a
// Qt-free core routine and reports the outcome through the dialogs.
// Archive work runs on a thread of its own while the click handler waits in
// an event loop; progress reaches the window through a relay, and every other
// action that touches the profile stays disabled until it ends.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Loads the engine for both archive components; throws
    // archive::EngineLoadError when it cannot.
    TForm1(core::ProgramLayout layout, UserDialogs& dialogs, QWidget* parent = nullptr);

    void BitBtn1Click();
    void FormCreate();
    void SevenZip1Progress(const std::wstring& filename,
                           std::int64_t filePosArc,
                           std::int64_t filePosFile);
    void Button2Click();
    void SevenZip1PreProgress(std::int64_t maxProgress);
    void BitBtn2Click();
    void SevenZip2PreProgress(std::int64_t maxProgress);
    void SevenZip2Progress(const std::wstring& filename,
                           std::int64_t filePosArc,
                           std::int64_t filePosFile);
    void Button1Click();
    void FormShow();
    void CheckBox2Click();
    void Button4Click();
    void Button3Click();
    void CheckBox1Click();
    void Label9Click();
    void Button5Click();

    // Asks for the launcher's file name; nothing when the user cancels.
    std::optional<QString> SaveDialog1();

    // True while a backup, restore or import runs.
    bool actionRunning() const { return m_running; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class RunningAction;

    void buildForm();
    QWidget* buildBackupPage();
    QWidget* buildRestorePage();
    QWidget* buildImportPage();
    QWidget* buildBrowserPage();
    QWidget* buildPrivacyPage();
    QWidget* buildAboutPage();
    void connectHandlers();
    void connectArchiveEvents();
    void warnAboutRunningBrowser();
    void showPrivacySwitchState();
    void setProfileActionsEnabled(bool enabled);
    void cancelRunningAction();
    void progressed(ProgressDisplay& display, const std::wstring& filename, std::int64_t done);

    // Asks before touching a profile that a running browser holds.
    bool confirmProfileNotInUse();
    bool confirmImport(const std::filesystem::path& sourceDir, const QString& browserName);
    void reportImport(const core::Outcome& outcome);
    // A failed or cancelled action: its message, never a success text.
    void reportUnfinished(const core::Outcome& outcome);

    // Runs a handler under the window's error convention.
    void guarded(void (TForm1::*handler)());

    core::ProgramLayout m_layout;
    UserDialogs& m_dialogs;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QPushButton* Button2 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    FileNameEdit* BackupFileDir = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label3 = nullptr;
    QWidget* TabSheet5 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    FileNameEdit* RestoreFileName = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QLabel* Label5 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* Button3 = nullptr;
    QWidget* TabSheet6 = nullptr;
    QPushButton* Button4 = nullptr;
    ClickableLabel* Label9 = nullptr;
    QPushButton* Button5 = nullptr;
    QLineEdit* Edit1 = nullptr;
    archive::TSevenZip SevenZip1;
    archive::TSevenZip SevenZip2;

    // Beside the bars: the current file, bytes done of total and the rate.
    QLabel* BackupStatus = nullptr;
    QLabel* RestoreStatus = nullptr;
    QPushButton* CancelBackup = nullptr;
    QPushButton* CancelRestore = nullptr;

    TAboutBox* m_aboutBox = nullptr;
    std::optional<ProgressDisplay> m_backupProgress;
    std::optional<ProgressDisplay> m_restoreProgress;
    ProgressRelay m_progressRelay{this};

    bool m_running = false;
    std::atomic<bool> m_cancelRequested = false;
    bool m_closeWhenDone = false;
    archive::TSevenZip* m_runningArchive = nullptr;
};

} // namespace quor::app
