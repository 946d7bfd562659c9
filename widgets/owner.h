#pragma once
#include <QString>
#include <QWidget>

namespace wing {

// The main window at the root of w's chain of owners: message boxes belong to it.
inline QWidget* owner_window(QWidget* w) {
    while (w && w->parentWidget()) w = w->parentWidget();
    return w;
}

// Turns a widget into a top-level window owned by its parent: it closes with its owner and frees
// itself when closed.
inline void make_owned_window(QWidget* w, const QString& title, QSize size, QSize minimum) {
    w->setWindowFlag(Qt::Window, true);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    w->resize(size);
    w->setMinimumSize(minimum);
}

} // namespace wing
