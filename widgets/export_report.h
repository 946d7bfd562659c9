#pragma once
// The end of every "Export CSV" button: write the file, then say in a message box over the window of
// that button where the data went, or why it could not be written.

#include <functional>
#include <string>

class QWidget;

namespace wing {

// Calls `write`, which writes the file `name` and throws ExportError when it cannot. Then shows
// "Data saved to NAME" in an "Export" box, or the error's text in an "Export error" box, each
// parented to `from`'s window. Returns whether the file was written.
bool export_and_report(QWidget* from, const std::string& name, const std::function<void()>& write);

} // namespace wing
