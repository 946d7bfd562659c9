#include "widgets/guarded.h"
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
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSpinBox>
#include <QTimer>
#include <qcustomplot.h>

#include "core/pointer_readout.hpp"
#include "widgets/plot_style.h"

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

// A toolbar icon drawn from vector shapes, so it is sharp at any size and any pixel density: a
// high-density screen gets a pixmap drawn at its own resolution, never a small bitmap scaled up.
// Shapes are given in a 24 × 24 box and drawn in the toolbar's ink, or in its disabled ink.
using IconShape = void (*)(QPainter&, const QColor&);

class VectorIconEngine : public QIconEngine {
public:
    VectorIconEngine(IconShape shape, QColor ink, QColor disabled_ink)
        : shape_(shape), ink_(ink), disabled_ink_(disabled_ink) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor ink = mode == QIcon::Disabled ? disabled_ink_ : ink_;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        painter->setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        shape_(*painter, ink);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        painter.end();
        return QPixmap::fromImage(image);
    }

    // `size` is in device pixels already: draw at it, and tell the pixmap its density.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap drawn = pixmap(size, mode, state);
        drawn.setDevicePixelRatio(scale);
        return drawn;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("wing-vector"); }
    QIconEngine* clone() const override { return new VectorIconEngine(*this); }

private:
    IconShape shape_;
    QColor ink_, disabled_ink_;
};

void draw_home(QPainter& p, const QColor&) {
    p.drawPolyline(QPolygonF{{3, 11.5}, {12, 3.5}, {21, 11.5}});                  // roof
    p.drawPolyline(QPolygonF{{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}}); // walls
    p.drawRect(QRectF(10, 14, 4, 6.5));                                            // door
}

void draw_arrow(QPainter& p, bool left) {
    const double tip = left ? 4 : 20, tail = left ? 20 : 4, head = left ? 10.5 : 13.5;
    p.drawLine(QPointF(tail, 12), QPointF(tip, 12));
    p.drawPolyline(QPolygonF{{head, 5.5}, {tip, 12}, {head, 18.5}});
}
void draw_back(QPainter& p, const QColor&) { draw_arrow(p, true); }
void draw_forward(QPainter& p, const QColor&) { draw_arrow(p, false); }

void draw_pan(QPainter& p, const QColor&) {
    p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
    p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
    p.drawPolyline(QPolygonF{{9, 5.5}, {12, 2.5}, {15, 5.5}});
    p.drawPolyline(QPolygonF{{9, 18.5}, {12, 21.5}, {15, 18.5}});
    p.drawPolyline(QPolygonF{{5.5, 9}, {2.5, 12}, {5.5, 15}});
    p.drawPolyline(QPolygonF{{18.5, 9}, {21.5, 12}, {18.5, 15}});
}

void draw_zoom(QPainter& p, const QColor& ink) {
    QPen dashed(ink, 1.3, Qt::CustomDashLine, Qt::FlatCap);
    dashed.setDashPattern({2, 1.5});
    p.save();
    p.setPen(dashed);
    p.drawRect(QRectF(2.5, 2.5, 12, 9)); // the rectangle dragged out
    p.restore();
    p.drawEllipse(QPointF(14, 14), 5, 5); // the lens
    p.drawLine(QPointF(17.6, 17.6), QPointF(21.5, 21.5));
}

void draw_margins(QPainter& p, const QColor& ink) {
    p.drawRect(QRectF(2.5, 2.5, 19, 19)); // the figure
    QColor fill = ink;
    fill.setAlphaF(0.3f);
    p.setBrush(fill);
    p.drawRect(QRectF(7.5, 7.5, 9, 9)); // the plotting area inside its margins
}

void draw_save(QPainter& p, const QColor&) {
    p.drawPolygon(QPolygonF{{3.5, 3.5}, {17, 3.5}, {20.5, 7}, {20.5, 20.5}, {3.5, 20.5}}); // the disk
    p.drawRect(QRectF(7.5, 3.5, 8, 5.5));                                                 // its shutter
    p.drawRect(QRectF(7, 13, 10, 7.5));                                                   // its label
}

QIcon vector_icon(const char* name, IconShape shape, const QPalette& palette) {
    const QColor ink = palette.color(QPalette::Active, QPalette::ButtonText);
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    if (!icon_cache) {
        icon_cache = new QHash<QString, QIcon>;
        qAddPostRoutine(drop_icon_cache);
    }
    const QString key = QString("%1 %2 %3").arg(name, ink.name(QColor::HexArgb), disabled.name(QColor::HexArgb));
    auto it = icon_cache->find(key);
    if (it == icon_cache->end()) it = icon_cache->insert(key, QIcon(new VectorIconEngine(shape, ink, disabled)));
    return *it;
}

// "Back to the first view (Home, H)": the tool's description with the keys that trigger it.
QString with_keys(const QString& description, const QAction* action, const QString& more = {}) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts()) keys << key.toString(QKeySequence::NativeText);
    return description + " (" + keys.join(", ") + more + ")";
}

} // namespace

NavigationToolbar::NavigationToolbar(QCustomPlot* plot, QWidget* parent, ReadoutAxes axes)
    : QToolBar(parent), plot_(plot), axes_(std::move(axes)) {
    setWindowTitle("Navigation");
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QPalette ink = palette();
    // Each key works while this toolbar's window is the active one, wherever the focus is in it;
    // another plot window's toolbar answers the same keys in its own window only.
    const auto keys = [](QAction* action, const QList<QKeySequence>& sequences) {
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
    };
    QAction* home_action = addAction(vector_icon("home", draw_home, ink), "Home", this, &NavigationToolbar::home);
    keys(home_action, {Qt::Key_Home, Qt::Key_H});
    home_action->setToolTip(with_keys("Back to the first view", home_action));
    back_action_ = addAction(vector_icon("back", draw_back, ink), "Back", this, &NavigationToolbar::back);
    keys(back_action_, {Qt::Key_Left, Qt::Key_Backspace});
    back_action_->setToolTip(with_keys("Back to the previous view", back_action_));
    forward_action_ = addAction(vector_icon("forward", draw_forward, ink), "Forward", this, &NavigationToolbar::forward);
    keys(forward_action_, {Qt::Key_Right});
    forward_action_->setToolTip(with_keys("Forward to the next view", forward_action_));
    addSeparator();
    const QString leave = "; " + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) + " leaves it";
    pan_action_ = addAction(vector_icon("pan", draw_pan, ink), "Pan");
    pan_action_->setCheckable(true);
    keys(pan_action_, {Qt::Key_P});
    pan_action_->setToolTip(with_keys("Pan: drag the plot with the left button", pan_action_, leave));
    // The mode follows the tick however it is set: a click, the keyboard, or an assistive tool's
    // toggle (which ticks the button without triggering it).
    connect(pan_action_, &QAction::toggled, this, [this](bool on) { follow_tick(Mode::pan, on); });
    zoom_action_ = addAction(vector_icon("zoom", draw_zoom, ink), "Zoom");
    zoom_action_->setCheckable(true);
    keys(zoom_action_, {Qt::Key_Z});
    zoom_action_->setToolTip(with_keys("Zoom: drag a rectangle with the left button", zoom_action_, leave));
    connect(zoom_action_, &QAction::toggled, this, [this](bool on) { follow_tick(Mode::zoom, on); });
    addSeparator();
    addAction(vector_icon("margins", draw_margins, ink), "Margins…", this,
              guarded("Margins", [this] { configure_margins(); }))
        ->setToolTip("Adjust the plot margins");
    QAction* save_action = addAction(vector_icon("save", draw_save, ink), "Save…", this,
                                     guarded("Save", [this] { save_figure(); }));
    keys(save_action, {QKeySequence(QKeySequence::Save)});
    save_action->setToolTip(with_keys("Save the figure as an image file", save_action));

    // Escape has no button: its action belongs to the canvas, in the same window. It is enabled
    // only in a mode, so that otherwise the key goes on to whatever else wants it.
    leave_mode_action_ = new QAction("Leave pan or zoom", plot_);
    keys(leave_mode_action_, {Qt::Key_Escape});
    leave_mode_action_->setEnabled(false);
    connect(leave_mode_action_, &QAction::triggered, this, [this] { set_mode(Mode::none); });
    plot_->addAction(leave_mode_action_);

    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);
    coordinates_ = new QLabel(this);
    coordinates_->setMinimumWidth(180);
    coordinates_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addWidget(coordinates_);

    plot_->setMouseTracking(true);
    plot_->installEventFilter(this); // the pointer leaving the canvas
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
    show_coordinates(); // the pointer stands still over a new view
}

void NavigationToolbar::push_current_view() {
    const View now = current_view();
    if (now == history_[position_]) return;
    history_.resize(position_ + 1);
    history_.push_back(now);
    position_ = int(history_.size()) - 1;
    update_actions();
}

void NavigationToolbar::restart_history() {
    history_.clear();
    history_.push_back(current_view());
    position_ = 0;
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
    leave_mode_action_->setEnabled(mode != Mode::none);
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
    pointer_ = event->position();
    show_coordinates();
}

bool NavigationToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_ && event->type() == QEvent::Leave) {
        pointer_.reset();
        show_coordinates();
    }
    return QToolBar::eventFilter(watched, event);
}

void NavigationToolbar::show_coordinates() {
    QString text;
    if (pointer_) {
        for (QCPAxisRect* rect : plot_->axisRects()) {
            if (!rect->visible() || !rect->rect().contains(pointer_->toPoint())) continue;
            const QCPAxis* bottom = rect->axis(QCPAxis::atBottom);
            const QCPAxis* left = rect->axis(QCPAxis::atLeft);
            // Each coordinate with the digits that its axis's visible span needs per pixel.
            const std::string x = readout_coordinate(axes_.x_name, bottom->pixelToCoord(pointer_->x()),
                                                     bottom->range().size(), rect->width(), axes_.x_unit);
            const std::string y = readout_coordinate(axes_.y_name, left->pixelToCoord(pointer_->y()),
                                                     left->range().size(), rect->height(), axes_.y_unit);
            text = QString::fromStdString(x + "   " + y);
            break;
        }
    }
    coordinates_->setText(text);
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
    if (suffix == "pdf") return save_searchable_pdf(plot_, path, window()->windowTitle());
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
