#pragma once
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>
#include <cmath>

namespace wing {

// Whether every glyph that the data table and the sweep log use advances by the same width: the
// digits, point, minus, blank, θ, ° and the letters of their headers, with a narrow and a wide
// letter to catch a proportional face. This, not the font's fixed-pitch flag, is what lines their
// columns up; some monospaced faces do not carry the flag.
inline bool has_equal_advances(const QFont& font) {
    const QFontMetricsF metrics(font);
    const QString glyphs = QString::fromUtf8("iW0.-θ° 1m|Vy[]=");
    const qreal advance = metrics.horizontalAdvance(glyphs.left(1));
    if (advance <= 0) return false;
    for (const QChar c : glyphs)
        if (std::abs(metrics.horizontalAdvance(QString(c)) - advance) > 1e-3) return false;
    return true;
}

// The face of the data table and the sweep log at the given size: "Consolas" where it exists,
// otherwise a fixed-pitch face that the install script brings. Each is taken only if it is really
// present (not a substitute that fontconfig found for the name) and its glyphs advance equally;
// the system's fixed-pitch face is the last resort.
inline QFont fixed_pitch_font(int point_size) {
    static const QString family = [] {
        for (const QString& candidate : QStringList{"Consolas", "DejaVu Sans Mono", "Liberation Mono"}) {
            QFont font(candidate, 10);
            font.setStyleHint(QFont::TypeWriter);
            if (QFontInfo(font).family() == candidate && has_equal_advances(font)) return candidate;
        }
        return QString();
    }();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(point_size);
    return font;
}

} // namespace wing
