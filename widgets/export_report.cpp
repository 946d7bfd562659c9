#include "widgets/export_report.h"

#include <QMessageBox>

#include "core/csv_export.hpp"

namespace wing {

bool export_and_report(QWidget* from, const std::string& name, const std::function<void()>& write) {
    // The box belongs to the window whose button wrote the file: the window system keeps a box
    // above its own window, and a box of the main window would raise the main window over it.
    QWidget* window = from->window();
    try {
        write();
    } catch (const ExportError& e) {
        QMessageBox::critical(window, "Export error", QString::fromStdString(e.what()));
        return false;
    }
    QMessageBox::information(window, "Export", QString::fromStdString("Data saved to " + name));
    return true;
}

} // namespace wing
