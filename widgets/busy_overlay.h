#pragma once
// A banner that lies over the whole of its parent pane while the GUI thread is held by a long job.
// It stays out of the pane's layout and follows the pane's size by itself.

#include <QLabel>

namespace wing {

class BusyOverlay : public QLabel {
    Q_OBJECT
public:
    // Created hidden, as a child of `pane`, showing `text` centred in `font` on the pane's colour.
    BusyOverlay(const QString& text, const QFont& font, const QColor& background, QWidget* pane);

    // Shows the banner over the whole pane, above the pane's other children, and paints it at once,
    // so that it is on screen before the caller holds the GUI thread. Handles no user input.
    void cover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace wing
