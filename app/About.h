#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace quor::app {

// The about box: modeless, hidden when closed and shown again later.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void OKButtonClick();

private:
    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QPushButton* OKButton;
    QLabel* LinkLabel1;
};

} // namespace quor::app
