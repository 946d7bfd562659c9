#pragma once
#include <QWidget>

namespace wing {

// The main window at the root of w's chain of owners: message boxes belong to it.
inline QWidget* owner_window(QWidget* w) {
    while (w && w->parentWidget()) w = w->parentWidget();
    return w;
}

// Turns a widget into a top-level window owned by `parent`: it closes with its owner and frees
// itself when closed.
inline void make_owned_window(QWidget* w) {
    w->setWindowFlag(Qt::Window, true);
    w->setAttribute(Qt::WA_DeleteOnClose);
}

} // namespace wing
