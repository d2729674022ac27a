// Builds the window's pages; the handlers live in the other MainForm files.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ClickableLabel.h"
#include "FileNameEdit.h"
#include "MainForm.h"
#include "NamedWidget.h"
#include "quor/core/Launch.h"

namespace quor::app {

namespace {

// A page holding one group box, its content at the top.
QWidget* pageWith(const char* name, QGroupBox* group)
{
    // Adds the group and then a stretch, so the box keeps its natural height at the top of the
    // page and any extra height goes to the empty space below it. Adding the group reparents it to
    // the page, and the page owns the layout that was built on it.
    auto* page = named<QWidget>(name);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// With word wrap on, long text breaks at the label's width instead of widening the page to fit a
// single line.
QLabel* wrappedLabel(const char* name, const QString& text)
{
    auto* label = named<QLabel>(name, text);
    label->setWordWrap(true);
    return label;
}

// The bar, the status line under it and the button that cancels the run.
QVBoxLayout* progressRow(QProgressBar* bar, QLabel* status, QPushButton* cancel)
{
    // The 0..100 range and zero value are only the idle state; ProgressDisplay::start sets the
    // real range for each run.
    bar->setRange(0, 100);
    bar->setValue(0);
    // Plain text keeps a file name containing '<' or '&' from being read as rich text.
    status->setTextFormat(Qt::PlainText);
    // A minimum width of 1 stops a long status line from widening the window; ProgressDisplay
    // elides its text to the label's current width instead.
    status->setMinimumWidth(1);
    // Cancel starts disabled and stays so until a running action enables it.
    cancel->setEnabled(false);
    // Stretch factor 1 gives the bar all spare width, and the Cancel button keeps its natural
    // size. Neither layout has a parent here; the caller's addLayout takes ownership of the
    // column.
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(bar, 1);
    barRow->addWidget(cancel);
    auto* column = new QVBoxLayout;
    column->addLayout(barRow);
    column->addWidget(status);
    return column;
}

} // namespace

// Each build method stores its widgets in members that the handlers use, so the pages are built
// before any tab is added. The tab order is not the TabSheet numbering: TabSheet4 (Import) is the
// third tab and TabSheet3 (Browser) the fourth. setCentralWidget hands the tab widget to the
// window, and 640 by 300 is only the starting size.
void TForm1::buildForm()
{
    PageControl1 = named<QTabWidget>("PageControl1", this);
    TabSheet1 = buildBackupPage();
    TabSheet2 = buildRestorePage();
    TabSheet4 = buildImportPage();
    TabSheet3 = buildBrowserPage();
    TabSheet5 = buildPrivacyPage();
    TabSheet6 = buildAboutPage();
    PageControl1->addTab(TabSheet1, tr("Backup"));
    PageControl1->addTab(TabSheet2, tr("Restore"));
    PageControl1->addTab(TabSheet4, tr("Import"));
    PageControl1->addTab(TabSheet3, tr("Browser"));
    PageControl1->addTab(TabSheet5, tr("Privacy"));
    PageControl1->addTab(TabSheet6, tr("About"));
    setCentralWidget(PageControl1);
    resize(640, 300);
}

QWidget* TForm1::buildBackupPage()
{
    GroupBox2 = named<QGroupBox>("GroupBox2", tr("Back up the portable profile"));
    Label2 = named<QLabel>("Label2", tr("Archive file:"));
    BackupFileDir = named<FileNameEdit>("BackupFileDir");
    Label3 = named<QLabel>("Label3", tr("Compression:"));
    ComboBox1 = named<QComboBox>("ComboBox1");
    // Index 0..3 picks the strength: store only, fast, normal, maximum.
    ComboBox1->addItems(
        {tr("Store only (fastest)"), tr("Fast"), tr("Normal"), tr("Maximum (slowest)")});
    // Index 2 is "Normal", the default strength.
    ComboBox1->setCurrentIndex(2);
    CheckBox2 = named<QCheckBox>("CheckBox2", tr("Delete the browser cache before the backup"));
    BitBtn1 = named<QPushButton>(
        "BitBtn1", style()->standardIcon(QStyle::SP_DialogSaveButton), tr("Start Backup"));
    ProgressBar1 = named<QProgressBar>("ProgressBar1");
    BackupStatus = named<QLabel>("BackupStatus");
    CancelBackup = named<QPushButton>("CancelBackup", tr("Cancel"));

    auto* form = new QFormLayout;
    form->addRow(Label2, BackupFileDir);
    form->addRow(Label3, ComboBox1);
    // A row with a single widget spans both columns, so the checkbox sits under the labels and
    // their fields.
    form->addRow(CheckBox2);
    auto* layout = new QVBoxLayout(GroupBox2);
    layout->addLayout(form);
    // Left alignment keeps the button at its natural width instead of stretching it across the
    // box.
    layout->addWidget(BitBtn1, 0, Qt::AlignLeft);
    layout->addLayout(progressRow(ProgressBar1, BackupStatus, CancelBackup));
    return pageWith("TabSheet1", GroupBox2);
}

// This page has the same layout as the backup page, without the compression and cache rows, plus a
// wrapped note between the file field and the button.
QWidget* TForm1::buildRestorePage()
{
    GroupBox3 = named<QGroupBox>("GroupBox3", tr("Restore the portable profile from an archive"));
    Label1 = named<QLabel>("Label1", tr("Archive file:"));
    RestoreFileName = named<FileNameEdit>("RestoreFileName");
    BitBtn2 = named<QPushButton>(
        "BitBtn2", style()->standardIcon(QStyle::SP_DialogOpenButton), tr("Start Restore"));
    ProgressBar2 = named<QProgressBar>("ProgressBar2");
    RestoreStatus = named<QLabel>("RestoreStatus");
    CancelRestore = named<QPushButton>("CancelRestore", tr("Cancel"));

    auto* form = new QFormLayout;
    form->addRow(Label1, RestoreFileName);
    auto* layout = new QVBoxLayout(GroupBox3);
    layout->addLayout(form);
    layout->addWidget(wrappedLabel(
        "RestoreNote",
        tr("The profile is replaced only when the whole archive was read without error.")));
    layout->addWidget(BitBtn2, 0, Qt::AlignLeft);
    layout->addLayout(progressRow(ProgressBar2, RestoreStatus, CancelRestore));
    return pageWith("TabSheet2", GroupBox3);
}

QWidget* TForm1::buildImportPage()
{
    GroupBox1 = named<QGroupBox>("GroupBox1", tr("Import from a browser installed for this user"));
    Label5 =
        wrappedLabel("Label5",
                     tr("Google Chrome: history, bookmarks and favicons of its default profile.\n"
                        "Chromium: its whole user data, which replaces the portable profile."));
    Button3 = named<QPushButton>("Button3", tr("Import from Google Chrome"));
    Button5 = named<QPushButton>("Button5", tr("Import from Chromium"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button3);
    buttons->addWidget(Button5);
    // The trailing stretch holds both import buttons at the left at their natural widths.
    buttons->addStretch();
    auto* layout = new QVBoxLayout(GroupBox1);
    layout->addWidget(Label5);
    layout->addLayout(buttons);
    return pageWith("TabSheet4", GroupBox1);
}

QWidget* TForm1::buildBrowserPage()
{
    GroupBox5 = named<QGroupBox>("GroupBox5", tr("Start the portable browser"));
    Label6 =
        wrappedLabel("Label6", tr("Starts Quor with the portable profile and a fixed user agent."));
    Button1 = named<QPushButton>("Button1", tr("Start Quor"));
    Label7 = named<QLabel>("Label7", tr("User agent of the launcher:"));
    // The field is filled with core::kFixedUserAgent decoded as UTF-8. Moving the cursor to 0
    // shows the start of a long string rather than its end, where setting the text leaves the
    // cursor.
    Edit1 = named<QLineEdit>("Edit1", QString::fromUtf8(core::kFixedUserAgent));
    Edit1->setCursorPosition(0);
    Button4 = named<QPushButton>("Button4", tr("Save Launcher..."));
    auto* layout = new QVBoxLayout(GroupBox5);
    layout->addWidget(Label6);
    layout->addWidget(Button1, 0, Qt::AlignLeft);
    // Eight pixels separate the start button from the launcher fields below it.
    layout->addSpacing(8);
    layout->addWidget(Label7);
    layout->addWidget(Edit1);
    layout->addWidget(Button4, 0, Qt::AlignLeft);
    return pageWith("TabSheet3", GroupBox5);
}

QWidget* TForm1::buildPrivacyPage()
{
    GroupBox4 = named<QGroupBox>("GroupBox4", tr("Privacy"));
    CheckBox1 =
        named<QCheckBox>("CheckBox1", tr("Disable sporadic outgoing connections of the browser"));
    Label9 = named<ClickableLabel>("Label9", tr("What does this do?"));
    auto* layout = new QVBoxLayout(GroupBox4);
    layout->addWidget(CheckBox1);
    layout->addWidget(Label9, 0, Qt::AlignLeft);
    return pageWith("TabSheet5", GroupBox4);
}

QWidget* TForm1::buildAboutPage()
{
    // Only this About group is kept in a local variable; Label8 and Button2 are stored in members.
    auto* group = named<QGroupBox>("AboutGroup", tr("About this tool"));
    Label8 =
        wrappedLabel("Label8",
                     tr("Backs up, restores and imports the profile of the portable Quor browser, "
                        "starts it and switches its privacy file."));
    Button2 = named<QPushButton>("Button2", tr("About..."));
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(Label8);
    layout->addWidget(Button2, 0, Qt::AlignLeft);
    return pageWith("TabSheet6", group);
}

} // namespace quor::app
