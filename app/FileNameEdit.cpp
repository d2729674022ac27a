/*
 * Pairs a line edit with a "..." button. The button runs a chooser that the owner sets, and it
 * writes the chosen name back into the edit.
 */
#include "FileNameEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace quor::app {

FileNameEdit::FileNameEdit(QWidget* parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_browse(new QToolButton(this))
{
    m_edit->setObjectName("edit");
    m_browse->setObjectName("browse");
    m_browse->setText("...");
    m_browse->setToolTip(tr("Choose a file"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit);
    layout->addWidget(m_browse);
    // Focus given to the whole widget goes to the line edit.
    setFocusProxy(m_edit);
    connect(m_browse, &QToolButton::clicked, this, &FileNameEdit::browse);
}

QString FileNameEdit::text() const
{
    return m_edit->text();
}

void FileNameEdit::setText(const QString& text)
{
    m_edit->setText(text);
}

void FileNameEdit::setChooser(Chooser chooser)
{
    m_chooser = std::move(chooser);
}

void FileNameEdit::browse()
{
    // Without a chooser, the button does nothing.
    if (!m_chooser) {
        return;
    }
    QString current = m_edit->text();
    // Every double quote is removed, not only the ones around the name.
    current.remove(u'"');
    const auto name = m_chooser(current);
    if (!name) {
        return;
    }
    // For example, /home/a b/x.7z is written as "/home/a b/x.7z". A cancelled chooser leaves the
    // text as it was.
    m_edit->setText(name->contains(u' ') ? u'"' + *name + u'"' : *name);
}

} // namespace quor::app
