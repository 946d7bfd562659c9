#include "widgets/export_report.h"

#include <QMessageBox>

#include "core/csv_export.hpp"
#include "widgets/owner.h"

namespace wing {

bool export_and_report(QWidget* from, const std::string& name, const std::function<void()>& write) {
    try {
        write();
    } catch (const ExportError& e) {
        QMessageBox::critical(owner_window(from), "Export error", QString::fromStdString(e.what()));
        return false;
    }
    QMessageBox::information(owner_window(from), "Export", QString::fromStdString("Data saved to " + name));
    return true;
}

} // namespace wing
