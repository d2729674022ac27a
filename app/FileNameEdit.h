#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace quor::app {

// A line edit with a browse button. A chosen name holding a space is shown
// wrapped in double quotes; the handlers read the raw text, quotes included.
class FileNameEdit : public QWidget
{
    Q_OBJECT

public:
    // Asks for a file, starting from the current name (quotes removed).
    using Chooser = std::function<std::optional<QString>(const QString& current)>;

    explicit FileNameEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setChooser(Chooser chooser);

private:
    void browse();

    QLineEdit* m_edit;
    QToolButton* m_browse;
    Chooser m_chooser;
};

} // namespace quor::app
