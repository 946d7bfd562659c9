#pragma once
// The two window arrangements that several windows share.

#include <QBoxLayout>
#include <QPushButton>
#include <initializer_list>

namespace wing {

// A text view above a centred row of buttons: the view fills the space the row leaves, with a
// margin of 5 pixels on every side; the row has 5 pixels of space above and below, and each button
// 5 pixels to its left and right.
inline void lay_out_view_with_buttons(QWidget* window, QWidget* view, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addStretch(1);
    for (QPushButton* button : buttons) row->addWidget(button);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(10);
    layout->addWidget(view, 1);
    layout->addLayout(row);
}

// A plot window from top to bottom: the canvas taking all spare space with no margin, one button
// centred with 5 pixels above and below, and the navigation toolbar along the bottom edge.
inline void lay_out_plot_window(QWidget* window, QWidget* canvas, QPushButton* button, QWidget* toolbar) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(canvas, 1);
    layout->addSpacing(5);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addSpacing(5);
    layout->addWidget(toolbar);
}

} // namespace wing
