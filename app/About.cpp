/*
 * Builds the program's about box: a framed panel with an icon, the title, the version, a short
 * note and a wrapped description, and an OK button below it. The constructor creates each child
 * with the dialog or the panel as its parent, styles the labels, lays them out and connects OK to
 * OKButtonClick. OKButtonClick only hides the box, so the same instance can be shown again.
 */
#include "About.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "AppTexts.h"
#include "NamedWidget.h"

namespace quor::app {

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent)
    , Panel1(new QFrame(this))
    , ProgramIcon(named<QLabel>("ProgramIcon", Panel1))
    , ProductName(named<QLabel>("ProductName", QString::fromUtf8(kApplicationTitle), Panel1))
    , Version(named<QLabel>("Version", tr("Version %1").arg(QStringLiteral(QUOR_VERSION)), Panel1))
    , Copyright(
          named<QLabel>("Copyright", tr("Free software for the Quor portable browser."), Panel1))
    , OKButton(new QPushButton(tr("OK"), this))
    , LinkLabel1(
          named<QLabel>("LinkLabel1",
                        tr("Backs up and restores the portable profile (7z archives), imports "
                           "history and bookmarks from Google Chrome or Chromium, starts the "
                           "browser and switches its privacy file."),
                        Panel1))
{
    setObjectName("AboutBox");
    setWindowTitle(tr("About"));
    setModal(false);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);

    // The icon is the current style's standard drive icon, drawn at 48 by 48 pixels.
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    QFont bold = ProductName->font();
    bold.setBold(true);
    // The title is bold and 1.2 times its default size; 10 pt becomes 12 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    ProductName->setFont(bold);
    LinkLabel1->setWordWrap(true);

    auto* panelLayout = new QGridLayout(Panel1);
    // The icon spans rows 0 to 2 beside the title, version and note; the description spans both
    // columns in row 3.
    panelLayout->addWidget(ProgramIcon, 0, 0, 3, 1, Qt::AlignTop);
    panelLayout->addWidget(ProductName, 0, 1);
    panelLayout->addWidget(Version, 1, 1);
    panelLayout->addWidget(Copyright, 2, 1);
    panelLayout->addWidget(LinkLabel1, 3, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    setFixedWidth(380);

    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

void TAboutBox::OKButtonClick()
{
    hide();
}

} // namespace quor::app
