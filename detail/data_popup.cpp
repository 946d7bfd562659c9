#include "detail/data_popup.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text_format.hpp"
#include "core/csv_export.hpp"
#include "core/data_table.hpp"
#include "widgets/guarded.h"
#include "widgets/fixed_font.h"
#include "widgets/owner.h"
#include "widgets/window_layout.h"

namespace wing {

DataPopup::DataPopup(QWidget* parent, std::vector<double> x_, std::vector<double> y_, double v_)
    : QWidget(parent), x(std::move(x_)), y(std::move(y_)), v(v_) {
    make_owned_window(this, QString::fromStdString("Data table  –  " + speed_text(v)), {500, 400}, {400, 300});

    text_ = new QPlainTextEdit(this);
    text_->setFont(fixed_pitch_font(10));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setPlainText(QString::fromStdString(data_table_text(x, y)));
    text_->setReadOnly(true);

    close_ = new QPushButton("Close", this);
    export_ = new QPushButton("Export CSV", this);
    connect(close_, &QPushButton::clicked, this, guarded("Close", [this] { close(); }));
    connect(export_, &QPushButton::clicked, this, guarded("Export CSV", [this] { export_csv(); }));

    lay_out_view_with_buttons(this, text_, {close_, export_});
}

void DataPopup::export_csv() {
    const std::string name = csv_file_name(v);
    try {
        write_csv(name, v, x, y); // relative: the current working directory
    } catch (const ExportError& e) {
        QMessageBox::critical(owner_window(this), "Export error", QString::fromStdString(e.what()));
        return;
    }
    QMessageBox::information(owner_window(this), "Export", QString::fromStdString("Data saved to " + name));
}

} // namespace wing
