#pragma once
// The sweep log's scroll bar. A sweep moves it every frame, but over a million rows its handle moves
// by a pixel only every few thousand: it is redrawn only when what it shows changes (the handle, or
// whether it stands at either end), which spares the GUI thread a whole scroll-bar paint per frame.

#include <QRect>
#include <QScrollBar>

namespace wing {

class LogScrollBar : public QScrollBar {
public:
    LogScrollBar();

    // Page, range and value at once, judged by how the bar looks once all three are set: the
    // passing state in between (the value short of a new maximum) is never drawn.
    void set_all(int page, int maximum, int value);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Look {
        QRect handle;
        bool at_minimum = false, at_maximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    Look painted_; // what the last paint showed: none yet
    bool batching_ = false;
};

} // namespace wing
