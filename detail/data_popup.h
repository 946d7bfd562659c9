#pragma once
// The stations and twists of one plot as a fixed-pitch table, with export to a CSV file.

#include <QWidget>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace wing {

class DataPopup : public QWidget {
    Q_OBJECT
public:
    DataPopup(QWidget* parent, std::vector<double> x, std::vector<double> y, double v);

    // Writes "Speed_{:.1f}_[m_s].csv" into the current working directory and reports the outcome
    // in a message box.
    void export_csv();

    std::vector<double> x;
    std::vector<double> y;
    double v;

    QPlainTextEdit* text_view() const { return text_; }
    QPushButton* export_button() const { return export_; }
    QPushButton* close_button() const { return close_; }

private:
    QPlainTextEdit* text_;
    QPushButton* close_;
    QPushButton* export_;
};

} // namespace wing
