#pragma once
#include <QString>
#include <QWidget>
#include <QWindow>

namespace wing {

// The main window at the root of w's chain of owners: message boxes belong to it.
inline QWidget* owner_window(QWidget* w) {
    while (w && w->parentWidget()) w = w->parentWidget();
    return w;
}

// Turns a widget into a top-level window owned by its parent: it closes with its owner and frees
// itself when closed.
//
// For the window system it stands on its own, not as a transient of its owner. A box modal to the
// main window then blocks the main window alone: Qt blocks every window whose chain of parents and
// transient parents meets the box's, so a transient window would be blocked with its owner, and a
// sweep window could not be closed under its "Divergence Speed" box.
inline void make_owned_window(QWidget* w, const QString& title, QSize size, QSize minimum) {
    w->setWindowFlag(Qt::Window, true);
    w->winId(); // the native window, which Qt has just made transient for the owner's
    if (QWindow* handle = w->windowHandle()) handle->setTransientParent(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    w->resize(size);
    w->setMinimumSize(minimum);
}

} // namespace wing
