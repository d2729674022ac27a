// The backup and the restore, and the progress of both.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "BesideTheWindow.h"
#include "FileNameEdit.h"
#include "FilePaths.h"
#include "MainForm.h"
#include "RunningAction.h"
#include "quor/core/ArchivePath.h"
#include "quor/core/Backup.h"
#include "quor/core/Restore.h"

namespace quor::app {

namespace {

// The entries of ComboBox1 by index; any other leaves the strength as it is.
std::optional<archive::TCompressStrength> strengthAt(int index)
{
    using enum archive::TCompressStrength;
    // Index 2 gives NORMAL. An index of -1, which QComboBox reports when no item is current, gives
    // nullopt.
    switch (index) {
    case 0:
        return SAVE;
    case 1:
        return FAST;
    case 2:
        return NORMAL;
    case 3:
        return MAXIMUM;
    default:
        return std::nullopt;
    }
}

} // namespace

void TForm1::connectArchiveEvents()
{
    // The engines fire these during work beside the window; the handlers only pass the numbers on
    // to the relay.
    SevenZip1.OnPreProgress = [this](archive::TSevenZip&, std::int64_t max) {
        SevenZip1PreProgress(max);
    };
    SevenZip1.OnProgress =
        [this](archive::TSevenZip&, const std::wstring& file, std::int64_t arc, std::int64_t pos) {
            SevenZip1Progress(file, arc, pos);
        };
    SevenZip2.OnPreProgress = [this](archive::TSevenZip&, std::int64_t max) {
        SevenZip2PreProgress(max);
    };
    SevenZip2.OnProgress =
        [this](archive::TSevenZip&, const std::wstring& file, std::int64_t arc, std::int64_t pos) {
            SevenZip2Progress(file, arc, pos);
        };
    // The engine asks from the worker thread, so the dialog runs on the window's thread through
    // callOnThreadOf. The name is replaced only when a file was chosen, and the return value tells
    // the engine whether one was.
    SevenZip2.OnBrowseForFile = [this](const std::wstring& title, std::wstring& name) {
        std::optional<QString> chosen;
        callOnThreadOf(this, [&] {
            chosen = m_dialogs.openFile(QString::fromStdWString(title),
                                        QString::fromStdWString(name),
                                        tr("7z archives (*.7z *.7z.* *.exe);;All files (*)"));
        });
        if (chosen) {
            name = chosen->toStdWString();
        }
        return chosen.has_value();
    };
    // The choosers run on the window's thread, started by the browse buttons.
    BackupFileDir->setChooser([this](const QString& current) {
        return m_dialogs.saveFile(
            tr("Back up the profile to"), current, tr("7z archives (*.7z)"), QStringLiteral("7z"));
    });
    RestoreFileName->setChooser([this](const QString& current) {
        return m_dialogs.openFile(tr("Restore the profile from"),
                                  current,
                                  tr("7z archives (*.7z *.7z.001 *.exe);;All files (*)"));
    });
}

void TForm1::BitBtn1Click()
{
    const QString text = BackupFileDir->text();
    // An empty name returns without a word, before any busy state is set.
    if (text.isEmpty() || !confirmProfileNotInUse()) {
        return;
    }
    core::BackupRequest request;
    request.profileDir = m_layout.profileDir();
    request.archivePath = toPath(core::SanitizeArchivePath(text.toStdWString()));
    request.strength = strengthAt(ComboBox1->currentIndex());
    request.purgeCache = CheckBox2->isChecked();

    // running lives until the handler returns, so the buttons come back and a pending close runs
    // only after the outcome has been shown.
    const RunningAction running(*this, BitBtn1, tr("Start Backup"), CancelBackup, &SevenZip1);
    // runBesideTheWindow returns only once the worker has ended, so request and SevenZip1, which
    // it captures by reference, outlive the work.
    const core::Outcome outcome =
        runBesideTheWindow([&] { return core::backupProfile(SevenZip1, request); });
    if (!outcome.succeeded()) {
        reportUnfinished(outcome);
        return;
    }
    // Only a successful backup fills its bar here; the restore bar stays where the last report
    // left it.
    m_backupProgress->fill();
    m_dialogs.information(tr("Info"), tr("Backup complete!"));
}

void TForm1::BitBtn2Click()
{
    const QString text = RestoreFileName->text();
    // Checks run left to right: an empty name asks nothing, and refusing the overwrite question
    // skips the in-use check.
    if (text.isEmpty() ||
        !m_dialogs.question(tr("Warning"),
                            tr("Any existing profile data will be overwritten. Continue?")) ||
        !confirmProfileNotInUse()) {
        return;
    }
    core::RestoreRequest request;
    request.profileDir = m_layout.profileDir();
    // The restore resolves an existing archive from the typed name, while the backup only
    // sanitizes its name.
    request.archivePath = toPath(core::resolveExistingArchivePath(text.toStdWString()));

    const RunningAction running(*this, BitBtn2, tr("Start Restore"), CancelRestore, &SevenZip2);
    const core::Outcome outcome =
        runBesideTheWindow([&] { return core::restoreProfile(SevenZip2, request); });
    if (!outcome.succeeded()) {
        reportUnfinished(outcome);
        return;
    }
    m_dialogs.information(tr("Info"), tr("Restore process is complete!"));
}

void TForm1::SevenZip1PreProgress(std::int64_t maxProgress)
{
    // PreProgress gives the total before any progress report, which starts the relay on the backup
    // display.
    m_progressRelay.start(*m_backupProgress, maxProgress);
}

void TForm1::SevenZip1Progress(const std::wstring& filename,
                               std::int64_t filePosArc,
                               std::int64_t /*filePosFile*/)
{
    // Only the position in the archive drives the bar; the position within the current file is
    // ignored.
    progressed(*m_backupProgress, filename, filePosArc);
}

void TForm1::SevenZip2PreProgress(std::int64_t maxProgress)
{
    m_progressRelay.start(*m_restoreProgress, maxProgress);
}

void TForm1::SevenZip2Progress(const std::wstring& filename,
                               std::int64_t filePosArc,
                               std::int64_t /*filePosFile*/)
{
    progressed(*m_restoreProgress, filename, filePosArc);
}

void TForm1::progressed(ProgressDisplay& display, const std::wstring& filename, std::int64_t done)
{
    // Called beside the window: the relay shows it at the window's next turn,
    // and the display itself redraws only a few times a second.
    m_progressRelay.report(display, QString::fromStdWString(filename), done);
}

} // namespace quor::app
