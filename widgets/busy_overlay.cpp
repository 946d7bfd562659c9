#include "widgets/busy_overlay.h"

#include <QCoreApplication>
#include <QEvent>

namespace wing {

BusyOverlay::BusyOverlay(const QString& text, const QFont& font, const QColor& background, QWidget* pane)
    : QLabel(text, pane) {
    setFont(font);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    QPalette banner = palette();
    banner.setColor(QPalette::Window, background);
    banner.setColor(QPalette::WindowText, Qt::black);
    setPalette(banner);
    setGeometry(pane->rect());
    hide();
    pane->installEventFilter(this);
}

void BusyOverlay::cover() {
    show();
    raise();
    // Whatever layout work is pending (the pane may just have been resized or shown), then one
    // paint of the pane with the banner on top; no input event is handled meanwhile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    setGeometry(parentWidget()->rect());
    parentWidget()->repaint();
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QLabel::eventFilter(watched, event);
}

} // namespace wing
