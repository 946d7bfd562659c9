/*
 * Shows one span quantity at one speed as a read-only, fixed-pitch table in its own window, with a
 * button that writes the same quantity to a CSV file. The constructor keeps the quantity and speed
 * as members, so export_csv, run later from the button, writes the data the window was built from.
 */
#include "detail/data_popup.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text_format.hpp"
#include "core/csv_export.hpp"
#include "core/data_table.hpp"
#include "widgets/export_report.h"
#include "widgets/guarded.h"
#include "widgets/fixed_font.h"
#include "widgets/owner.h"
#include "widgets/window_layout.h"

namespace wing {

DataPopup::DataPopup(QWidget* parent, SpanQuantity quantity_, double v_)
    : QWidget(parent), quantity(std::move(quantity_)), v(v_) {
    make_owned_window(this, QString::fromStdString("Data table  –  " + speed_text(v)), {500, 400}, {400, 300});

    text_ = new QPlainTextEdit(this);
    text_->setFont(fixed_pitch_font(10));
    // No wrapping with the fixed-pitch font keeps each row on one line, so the table's columns
    // stay aligned.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setPlainText(QString::fromStdString(data_table_text(quantity)));
    text_->setReadOnly(true);

    close_ = new QPushButton("Close", this);
    export_ = new QPushButton("Export CSV", this);
    connect(close_, &QPushButton::clicked, this, guarded("Close", [this] { close(); }));
    connect(export_, &QPushButton::clicked, this, guarded("Export CSV", [this] { export_csv(); }));

    lay_out_view_with_buttons(this, text_, {close_, export_});
}

void DataPopup::export_csv() {
    // The name comes from the speed alone, so two windows at one speed name the same file.
    const std::string name = csv_file_name(v);
    // Relative: the current working directory.
    export_and_report(this, name, [&] { write_csv(name, v, quantity); });
}

} // namespace wing
