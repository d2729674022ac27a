#include "Startup.h"

#include <QApplication>

#include "AppTexts.h"
#include "ErrorReport.h"
#include "MainForm.h"
#include "quor/archive/SevenZipArchive.h"
#include "quor/core/Restore.h"

namespace quor::app {

void setUpApplication()
{
    // The name only: a display name would be appended to every window title.
    QApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(QUOR_VERSION));
}

void reportStartupFailure(UserDialogs& dialogs, std::ostream& err, const QString& message)
{
    err << message.toStdString() << '\n';
    dialogs.error(QString::fromUtf8(kApplicationTitle), withFullStop(message));
}

bool engineAvailable(UserDialogs& dialogs, std::ostream& err)
{
    try {
        archive::CheckEngine();
        return true;
    } catch (const archive::EngineLoadError& e) {
        QString message = QString::fromUtf8(e.what());
        if (!message.contains(QStringLiteral("p7zip-full"))) {
            message +=
                QStringLiteral("\nInstall the 7-Zip engine with: apt-get install p7zip-full");
        }
        reportStartupFailure(dialogs, err, message);
        return false;
    }
}

int runApplication(UserDialogs& dialogs, const core::ProgramLayout& layout, std::ostream& err)
{
    if (!engineAvailable(dialogs, err)) {
        return 1;
    }
    // What a killed backup, restore or import left beside the profile; the
    // routine only removes what it knows to be leftovers.
    (void)core::cleanUpInterruptedRuns(layout.profileDir());
    TForm1 form(layout, dialogs);
    form.show();
    return QApplication::exec();
}

} // namespace quor::app
