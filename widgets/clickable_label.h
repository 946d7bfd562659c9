#pragma once
// A label (usually an image) that acts on a press of the left mouse button, as a link would.

#include <QLabel>

namespace wing {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    // A left press. Qt reports the second press of a double click as a double-click event, which a
    // widget hands on to its press handler: it counts as one more press, so a double click gives two.
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace wing
