#include "detail/logo_popup.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>
#include <iostream>

#include "widgets/lanczos_image.h"
#include "widgets/owner.h"

namespace wing {

LogoPopup::LogoPopup(QWidget* parent, const std::string& img_path) : QWidget(parent) {
    make_owned_window(this, "Logo – enlarged", {600, 400}, {300, 200});

    try {
        full_ = std::make_unique<LanczosImage>(img_path);
    } catch (const std::exception& e) {
        // The logo was readable at start-up; it has gone or changed since. The window stays, empty.
        std::cerr << "Logo not loaded: " << e.what() << std::endl;
        return;
    }
    img_ = full_->scaled(full_->width(), full_->height());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setCursor(Qt::PointingHandCursor);
    // The label's size follows the window alone: the image it shows must not feed back into it.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label_->setMinimumSize(1, 1);
    label_->setPixmap(QPixmap::fromImage(img_));
    label_->installEventFilter(this);
    layout->addWidget(label_);
}

LogoPopup::~LogoPopup() = default;

bool LogoPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::Resize) {
        ++notifications_;
        _resize(static_cast<QResizeEvent*>(event)->size());
    } else if (watched == label_ && event->type() == QEvent::ScreenChangeInternal) {
        // Moved to a screen of another pixel density: the same size needs other device pixels.
        _resize(label_->size());
    }
    return QWidget::eventFilter(watched, event);
}

void LogoPopup::_resize(const QSize& label_size) {
    const int w = label_size.width() - 10;
    const int h = label_size.height() - 10;
    // The target is w × h in the window's own units; on a high-density screen each of them holds
    // several device pixels, and the image is resampled to those, so it is as sharp there as on a
    // plain screen instead of being scaled up after the resampling.
    const double ratio = label_->devicePixelRatioF();
    try {
        img_ = full_->scaled(int(std::lround(w * ratio)), int(std::lround(h * ratio)));
    } catch (const std::exception& e) {
        std::cerr << "Logo not rescaled: " << e.what() << std::endl;
        return;
    }
    img_.setDevicePixelRatio(ratio);
    label_->setPixmap(QPixmap::fromImage(img_));
}

} // namespace wing
