#pragma once
// The sweep log as assistive technology sees it: one read-only text with a line feed after every
// line, its characters, caret and selection found by offsets in UTF-16 code units (LogViewAccessible,
// installed for every LogView before the first one exists), and the events that tell of appended
// lines and a changed selection.

#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cstdint>

class QAccessibleEvent;

namespace wing {

// An offset in the log's text as the accessibility interfaces count it (an int), saturated.
inline int accessible_offset(std::int64_t offset) { return int(std::clamp<std::int64_t>(offset, INT_MIN, INT_MAX)); }

// Whether anyone hears the log's accessibility events: the toolkit's assistive technology, or the
// listener that LogView::set_accessibility_listener set.
bool log_accessibility_listening();
// Hands `event` to that listener, or else to the toolkit.
void notify_log_accessibility(QAccessibleEvent* event);

} // namespace wing
