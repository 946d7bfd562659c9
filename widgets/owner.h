#pragma once
#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace wing {

// The main window at the root of w's chain of owners: message boxes belong to it.
inline QWidget* owner_window(QWidget* w) {
    while (w && w->parentWidget()) w = w->parentWidget();
    return w;
}

// The accessible face of an owned window: a window, named by its title. Qt gives a plain QWidget
// that is a window the role of a client area, which assistive tools show as a nameless "filler"
// instead of a window of its own.
inline QAccessibleInterface* owned_window_accessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow() || !widget->property("wing_owned_window").toBool()) return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

// Turns a widget into a top-level window owned by its parent: it closes with its owner and frees
// itself when closed. Assistive tools see it as a window with its title as name.
//
// For the window system it stands on its own, not as a transient of its owner. A box modal to the
// main window then blocks the main window alone: Qt blocks every window whose chain of parents and
// transient parents meets the box's, so a transient window would be blocked with its owner, and a
// sweep window could not be closed under its "Divergence Speed" box.
inline void make_owned_window(QWidget* w, const QString& title, QSize size, QSize minimum) {
    // Before anything asks for the window's accessible face, which is made once and kept.
    static const bool factory_installed = [] {
        QAccessible::installFactory(owned_window_accessible);
        return true;
    }();
    (void)factory_installed;
    w->setProperty("wing_owned_window", true);
    w->setWindowFlag(Qt::Window, true);
    w->winId(); // the native window, which Qt has just made transient for the owner's
    if (QWindow* handle = w->windowHandle()) handle->setTransientParent(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(title);
    w->resize(size);
    w->setMinimumSize(minimum);
}

} // namespace wing
