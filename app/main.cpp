/*
 * Creates the QApplication, names it and runs the window with the Qt dialogs. Any std::exception
 * that escapes is written to stderr and shown in an error box, and the program exits with 1.
 */
#include <exception>
#include <iostream>

#include <QApplication>

#include "QtUserDialogs.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    quor::app::setUpApplication();
    quor::app::QtUserDialogs dialogs;
    try {
        return quor::app::runApplication(
            dialogs, quor::core::ProgramLayout::fromRunningExecutable(), std::cerr);
    } catch (const std::exception& e) {
        quor::app::reportStartupFailure(dialogs, std::cerr, QString::fromUtf8(e.what()));
        return 1;
    }
}
