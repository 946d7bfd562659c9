#pragma once
// The stations and values of one plot (for the grid's plots, the twist) as a fixed-pitch table, with
// export to a CSV file.

#include <QWidget>

#include "core/span_quantity.hpp"

class QPlainTextEdit;
class QPushButton;

namespace wing {

class DataPopup : public QWidget {
    Q_OBJECT
public:
    DataPopup(QWidget* parent, SpanQuantity quantity, double v);

    // Writes "Speed_{:.1f}_[m_s].csv" into the current working directory and reports the outcome
    // in a message box.
    void export_csv();

    SpanQuantity quantity;
    double v; // the speed of the solution, m/s

    QPlainTextEdit* text_view() const { return text_; }
    QPushButton* export_button() const { return export_; }
    QPushButton* close_button() const { return close_; }

private:
    QPlainTextEdit* text_;
    QPushButton* close_;
    QPushButton* export_;
};

} // namespace wing
