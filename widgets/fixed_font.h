#pragma once
#include <QFont>
#include <QFontDatabase>

namespace wing {

// "Consolas" at the given size where it exists, otherwise the system's fixed-pitch face: a
// fixed-pitch font is what lines the columns of tables and logs up.
inline QFont fixed_pitch_font(int point_size) {
    QFont font("Consolas", point_size);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFixedPitch(true);
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(point_size);
    }
    return font;
}

} // namespace wing
