/*
 * Turns left presses on a label into the pressed signal and shows a pointing-hand cursor; other
 * buttons get QLabel's usual handling.
 */
#include "widgets/clickable_label.h"

#include <QMouseEvent>

namespace wing {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    event->accept();
    emit pressed();
}

} // namespace wing
