/*
 * Keeps the bar from repainting when nothing it shows has changed. paintEvent records the look it
 * drew, sliderChange lets a change through only when the look differs, and set_all holds every
 * change back until all three settings are in place.
 */
#include "widgets/log_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace wing {

LogScrollBar::LogScrollBar() : QScrollBar(Qt::Vertical) {}

void LogScrollBar::set_all(int page, int maximum, int value) {
    batching_ = true;
    setPageStep(page);
    setRange(0, maximum);
    setValue(value);
    batching_ = false;
    // The base class saw none of the three changes, so this repaint is the only one they get.
    if (look() != painted_) update();
}

void LogScrollBar::sliderChange(SliderChange change) {
    if (batching_ || (change != SliderOrientationChange && look() == painted_)) return;
    QScrollBar::sliderChange(change);
}

void LogScrollBar::paintEvent(QPaintEvent* e) {
    painted_ = look();
    QScrollBar::paintEvent(e);
}

LogScrollBar::Look LogScrollBar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

} // namespace wing
