#pragma once
// What the parts of the main window share of its look: the grey of the right-hand pane (and of a
// saved page's caption), the Arial headings, the width of an entry field.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <string_view>

namespace wing {

inline const QColor kPaneColour("lightgray");

inline QFont arial(int points, bool bold = false) {
    QFont font("Arial", points);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

inline QString qstring(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// Twelve characters wide, plus the frame's own padding.
inline int field_width(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(QString(12, QLatin1Char('0'))) + 12;
}

} // namespace wing
