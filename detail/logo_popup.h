#pragma once
// The logo enlarged: stretched to fill the window and rescaled from the full-size image at every
// change of the window's size.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

class QLabel;

namespace wing {

class LanczosImage;

class LogoPopup : public QWidget {
    Q_OBJECT
public:
    LogoPopup(QWidget* parent, const std::string& img_path);
    ~LogoPopup() override;

    // Rescales the full-size image to the label's size less 10 pixels each way; on a high-density
    // screen to the device pixels of that size, the image then carrying the screen's pixel ratio.
    void _resize(const QSize& label_size);

    QLabel* label() const { return label_; }
    const QImage& img() const { return img_; }
    int size_notifications() const { return notifications_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<LanczosImage> full_;
    QImage img_;
    QLabel* label_ = nullptr;
    int notifications_ = 0;
};

} // namespace wing
