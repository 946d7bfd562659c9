#include "widgets/navigation_toolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <fmt/format.h>
#include <qcustomplot.h>

namespace wing {
namespace {

// Toolbar icons are made once and shared by every toolbar. An icon made afresh for each window
// leaves the pixmaps rendered from it in the pixmap cache after the window has gone (they are keyed
// by the icon's own pixmaps), so opening and closing plot windows would grow the cache for ever.
// The icons go with the application object, while the GUI that can free pixmaps is still there.
QHash<QString, QIcon>* icon_cache = nullptr;

void drop_icon_cache() {
    delete icon_cache;
    icon_cache = nullptr;
}

template <typename Make>
QIcon shared_icon(const QString& key, Make make) {
    if (!icon_cache) {
        icon_cache = new QHash<QString, QIcon>;
        qAddPostRoutine(drop_icon_cache);
    }
    auto it = icon_cache->find(key);
    if (it == icon_cache->end()) it = icon_cache->insert(key, make());
    return *it;
}

// A toolbar icon drawn from one character of the interface font (✥, ⬚, ⚙ have no stock icon).
QIcon glyph_icon(const QString& glyph, const QFont& base, const QColor& colour) {
    return shared_icon("glyph " + glyph + ' ' + base.key() + ' ' + colour.name(QColor::HexArgb), [&] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font = base;
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
        return QIcon(pixmap);
    });
}

// One of the style's stock icons, shared in the same way.
QIcon stock_icon(QStyle* style, QStyle::StandardPixmap which) {
    return shared_icon("stock " + style->name() + ' ' + QString::number(int(which)),
                       [&] { return style->standardIcon(which); });
}

} // namespace

NavigationToolbar::NavigationToolbar(QCustomPlot* plot, QWidget* parent)
    : QToolBar(parent), plot_(plot) {
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    QStyle* s = style();
    const QColor ink = palette().color(QPalette::ButtonText);
    addAction(glyph_icon("⌂", font(), ink), "Home", this, &NavigationToolbar::home)
        ->setToolTip("Back to the first view");
    back_action_ = addAction(stock_icon(s, QStyle::SP_ArrowBack), "Back", this, &NavigationToolbar::back);
    back_action_->setToolTip("Back to the previous view");
    forward_action_ = addAction(stock_icon(s, QStyle::SP_ArrowForward), "Forward", this, &NavigationToolbar::forward);
    forward_action_->setToolTip("Forward to the next view");
    addSeparator();
    pan_action_ = addAction(glyph_icon("✥", font(), ink), "Pan");
    pan_action_->setCheckable(true);
    pan_action_->setToolTip("Pan: drag the plot with the left button");
    // The mode follows the tick however it is set: a click, the keyboard, or an assistive tool's
    // toggle (which ticks the button without triggering it).
    connect(pan_action_, &QAction::toggled, this, [this](bool on) { follow_tick(Mode::pan, on); });
    zoom_action_ = addAction(glyph_icon("⬚", font(), ink), "Zoom");
    zoom_action_->setCheckable(true);
    zoom_action_->setToolTip("Zoom: drag a rectangle with the left button");
    connect(zoom_action_, &QAction::toggled, this, [this](bool on) { follow_tick(Mode::zoom, on); });
    addSeparator();
    addAction(glyph_icon("⚙", font(), ink), "Margins…", this, &NavigationToolbar::configure_margins)
        ->setToolTip("Adjust the plot margins");
    addAction(stock_icon(s, QStyle::SP_DialogSaveButton), "Save…", this, &NavigationToolbar::save_figure)
        ->setToolTip("Save the figure as an image file");

    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    coordinates_ = new QLabel(this);
    coordinates_->setMinimumWidth(180);
    coordinates_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(coordinates_);

    plot_->setMouseTracking(true);
    connect(plot_, &QCustomPlot::mouseMove, this, &NavigationToolbar::on_mouse_move);
    // QCustomPlot finishes a rectangle zoom after it has told of the release: look at the view once
    // the event has been handled.
    connect(plot_, &QCustomPlot::mouseRelease, this, [this] {
        QTimer::singleShot(0, this, &NavigationToolbar::on_mouse_release);
    });

    history_.push_back(current_view());
    update_actions();
}

NavigationToolbar::View NavigationToolbar::current_view() const {
    View v;
    for (QCPAxisRect* rect : plot_->axisRects())
        for (QCPAxis* axis : rect->axes()) v.bounds << axis->range().lower << axis->range().upper;
    return v;
}

void NavigationToolbar::apply(const View& view) {
    int i = 0;
    for (QCPAxisRect* rect : plot_->axisRects())
        for (QCPAxis* axis : rect->axes()) {
            if (i + 1 >= view.bounds.size()) break;
            axis->setRange(view.bounds[i], view.bounds[i + 1]);
            i += 2;
        }
    plot_->replot();
}

void NavigationToolbar::push_current_view() {
    const View now = current_view();
    if (now == history_[position_]) return;
    history_.resize(position_ + 1);
    history_.push_back(now);
    position_ = int(history_.size()) - 1;
    update_actions();
}

void NavigationToolbar::home() {
    apply(history_.front());
    push_current_view();
}

void NavigationToolbar::back() {
    if (position_ == 0) return;
    apply(history_[--position_]);
    update_actions();
}

void NavigationToolbar::forward() {
    if (position_ + 1 >= history_.size()) return;
    apply(history_[++position_]);
    update_actions();
}

void NavigationToolbar::set_mode(Mode mode) {
    mode_ = mode;
    pan_action_->setChecked(mode == Mode::pan);
    zoom_action_->setChecked(mode == Mode::zoom);
    plot_->setInteraction(QCP::iRangeDrag, mode == Mode::pan);
    for (QCPAxisRect* rect : plot_->axisRects()) rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    plot_->setSelectionRectMode(mode == Mode::zoom ? QCP::srmZoom : QCP::srmNone);
    plot_->setCursor(mode == Mode::pan    ? Qt::OpenHandCursor
                     : mode == Mode::zoom ? Qt::CrossCursor
                                          : Qt::PointingHandCursor);
}

void NavigationToolbar::follow_tick(Mode mode, bool ticked) {
    if (ticked) {
        if (mode_ != mode) set_mode(mode);
    } else if (mode_ == mode) {
        set_mode(Mode::none); // this mode's button unticked; another mode taking over unticks it too
    }
}

void NavigationToolbar::update_actions() {
    back_action_->setEnabled(position_ > 0);
    forward_action_->setEnabled(position_ + 1 < history_.size());
}

void NavigationToolbar::on_mouse_release() {
    if (mode_ != Mode::none) push_current_view();
}

void NavigationToolbar::on_mouse_move(QMouseEvent* event) {
    coordinates_->clear();
    for (QCPAxisRect* rect : plot_->axisRects()) {
        if (!rect->visible() || !rect->rect().contains(event->position().toPoint())) continue;
        const double x = rect->axis(QCPAxis::atBottom)->pixelToCoord(event->position().x());
        const double y = rect->axis(QCPAxis::atLeft)->pixelToCoord(event->position().y());
        coordinates_->setText(QString::fromStdString(fmt::format("x = {:.4f}   y = {:.4f}", x, y)));
        break;
    }
}

QString NavigationToolbar::coordinates_text() const { return coordinates_->text(); }

void NavigationToolbar::configure_margins() {
    QCPAxisRect* first = plot_->axisRect();
    if (!first) return;
    QDialog dialog(this);
    dialog.setWindowTitle("Plot margins");
    auto* form = new QFormLayout(&dialog);
    auto* automatic = new QCheckBox("Fit the margins to the labels", &dialog);
    automatic->setChecked(first->autoMargins() == QCP::msAll);
    form->addRow(automatic);
    const QMargins m = first->margins();
    QSpinBox* boxes[4];
    const char* names[4] = {"Left", "Top", "Right", "Bottom"};
    const int values[4] = {m.left(), m.top(), m.right(), m.bottom()};
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QSpinBox(&dialog);
        boxes[i]->setRange(0, 1000);
        boxes[i]->setSuffix(" px");
        boxes[i]->setValue(values[i]);
        boxes[i]->setEnabled(!automatic->isChecked());
        connect(automatic, &QCheckBox::toggled, boxes[i], &QWidget::setDisabled);
        form->addRow(names[i], boxes[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    for (QCPAxisRect* rect : plot_->axisRects()) {
        if (automatic->isChecked()) {
            rect->setAutoMargins(QCP::msAll);
        } else {
            rect->setAutoMargins(QCP::msNone);
            rect->setMargins(QMargins(boxes[0]->value(), boxes[1]->value(), boxes[2]->value(), boxes[3]->value()));
        }
    }
    plot_->replot();
}

bool NavigationToolbar::save_figure_to(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png") return plot_->savePng(path);
    if (suffix == "pdf") return plot_->savePdf(path);
    if (suffix == "jpg" || suffix == "jpeg") return plot_->saveJpg(path);
    if (suffix == "bmp") return plot_->saveBmp(path);
    return false;
}

void NavigationToolbar::save_figure() {
    QString filter = "PNG image (*.png)";
    QString path = QFileDialog::getSaveFileName(
        this, "Save the figure", "figure.png",
        "PNG image (*.png);;PDF document (*.pdf);;JPEG image (*.jpg *.jpeg);;BMP image (*.bmp)", &filter);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) {
        const int star = filter.indexOf("*.");
        path += filter.mid(star + 1, filter.indexOf(QRegularExpression("[ )]"), star) - star - 1);
    }
    if (!save_figure_to(path))
        QMessageBox::critical(window(), "Save error", "The figure could not be saved to " + path);
}

} // namespace wing
