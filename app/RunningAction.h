#pragma once

#include <QCoreApplication>
#include <QString>

#include "MainForm.h"

class QPushButton;

namespace quor::app {

// While it lives an action runs: its button reads "Running...", every action
// that touches the profile is disabled and its Cancel button is live. Gives
// everything back however the action ends, exceptions included.
class TForm1::RunningAction
{
    Q_DECLARE_TR_FUNCTIONS(RunningAction)

public:
    RunningAction(TForm1& form,
                  QPushButton* button,
                  QString idleCaption,
                  QPushButton* cancel,
                  archive::TSevenZip* archive);
    ~RunningAction();
    RunningAction(const RunningAction&) = delete;
    RunningAction& operator=(const RunningAction&) = delete;
    RunningAction(RunningAction&&) = delete;
    RunningAction& operator=(RunningAction&&) = delete;

private:
    TForm1& m_form;
    QPushButton* m_button;
    QString m_idleCaption;
    QPushButton* m_cancel;
};

} // namespace quor::app
