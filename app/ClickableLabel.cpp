/*
 * Makes a label look and act like a link, with a pointing cursor, an underlined font, the link
 * colour and a clicked signal.
 */
#include "ClickableLabel.h"

#include <QMouseEvent>

namespace quor::app {

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setForegroundRole(QPalette::Link);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the label counts, so dragging off the label cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace quor::app
