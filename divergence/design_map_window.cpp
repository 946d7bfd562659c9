#include "divergence/design_map_window.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <fmt/format.h>
#include <qcustomplot.h>
#include <variant>

#include "core/analysis_view.hpp"
#include "core/text_format.hpp"
#include "divergence/analysis_panel.h"
#include "solver/sensitivity.hpp"
#include "widgets/guarded.h"
#include "widgets/navigation_toolbar.h"
#include "widgets/owner.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Wings without a divergence speed: a grey that no colour of the scale comes near.
const QColor kNoSpeedColour(205, 205, 205);

// ColorBrewer's RdYlGn in two halves that meet in its pale yellow: red for the speeds below the
// design speed, green for those above, as the plots colour slow to fast.
const QColor kBelow[] = {QColor("#a50026"), QColor("#d73027"), QColor("#f46d43"), QColor("#fdae61"),
                         QColor("#fee08b"), QColor("#ffffbf")};
const QColor kAbove[] = {QColor("#ffffbf"), QColor("#d9ef8b"), QColor("#a6d96a"), QColor("#66bd63"),
                         QColor("#1a9850"), QColor("#006837")};

// The scale's colours over low … high, the yellow where the value meets the rule (`level`): a map
// wholly below it is all red and orange, one wholly above all green, so that the colour alone tells
// whether a wing meets the rule. Without a level (no design speed) the scale is RdYlGn throughout.
QCPColorGradient gradient_for(const ValueRange& range, double level) {
    double split = std::isfinite(level) ? (level - range.low) / (range.high - range.low) : 0.5;
    QCPColorGradient g;
    g.clearColorStops();
    const auto spread = [&g](const QColor* colours, double from, double to) {
        for (int n = 0; n < 6; ++n) g.setColorStopAt(from + (to - from) * n / 5.0, colours[n]);
    };
    if (split <= 0.0) {
        spread(kAbove, 0.0, 1.0);
    } else if (split >= 1.0) {
        spread(kBelow, 0.0, 1.0);
    } else {
        spread(kBelow, 0.0, split);
        spread(kAbove, split, 1.0);
    }
    g.setNanHandling(QCPColorGradient::nhNanColor);
    g.setNanColor(kNoSpeedColour);
    return g;
}

// The value the colours split at: where V_D = 1.15·V_max.
double colour_level(const MapRequest& r) { return r.quantity == MapQuantity::margin ? 0.0 : required_speed(r); }

bool same_request(const MapRequest& a, const MapRequest& b) {
    const auto same_axis = [](const MapAxis& p, const MapAxis& q) {
        return p.param == q.param && p.from == q.from && p.to == q.to;
    };
    return a.wing.values() == b.wing.values() && same_axis(a.x, b.x) && same_axis(a.y, b.y) &&
           a.quantity == b.quantity && a.nx == b.nx && a.ny == b.ny;
}

// The input a map starts with on a side: the taper against the eccentricity where the table has
// them, otherwise the first two inputs there are.
Param starting_input(int side) {
    const std::optional<Param> preferred = find_param(side == 0 ? "l1" : "e");
    if (preferred && std::find(kMapInputs.begin(), kMapInputs.end(), *preferred) != kMapInputs.end())
        return *preferred;
    return kMapInputs[std::size_t(side) % kMapInputs.size()];
}

} // namespace

DesignMapWindow::DesignMapWindow(QWidget* parent, FormSource texts, SetInputs set_inputs)
    : QWidget(parent), form_(std::move(texts)), set_inputs_(std::move(set_inputs)) {
    make_owned_window(this, "Design map", {900, 760}, {640, 520});

    // Results come on the worker's thread; the window takes them on its own, if it is still there.
    QPointer<DesignMapWindow> self(this);
    worker_ = std::make_unique<MapWorker>([self] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [self] { if (self) guarded("Design map", [&] { self->take_results(); })(); },
                Qt::QueuedConnection);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(build_controls());
    build_plot();
    layout->addWidget(canvas_, 1);
    layout->addWidget(toolbar_);
    layout->addWidget(build_status_bar());

    const WingParams wing = wing_for_ranges();
    for (int side = 0; side < 2; ++side) set_range_around(side, wing);
    refresh();
}

DesignMapWindow::~DesignMapWindow() = default;

// ---- the window's outline -----------------------------------------------------------------------

QLayout* DesignMapWindow::build_controls() {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(8, 8, 8, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    quantity_ = new QComboBox(this);
    quantity_->setObjectName("quantity");
    quantity_->setAccessibleName("Colour by");
    for (const MapQuantityRow& row : kMapQuantities) quantity_->addItem(qs(row.name), int(row.quantity));
    auto* colour = new QLabel("Colour:", this);
    colour->setBuddy(quantity_);
    grid->addWidget(colour, 0, 0);
    grid->addWidget(quantity_, 0, 1);
    connect(quantity_, &QComboBox::currentIndexChanged, this, guarded("Design map", [this] { refresh(); }));

    const char* const side_names[] = {"Horizontal:", "Vertical:"};
    const char* const side_words[] = {"horizontal", "vertical"};
    for (int side = 0; side < 2; ++side) {
        Side& s = sides_[side];
        s.input = new QComboBox(this);
        s.input->setObjectName(side == 0 ? "x_input" : "y_input");
        s.input->setAccessibleName(QString("Input along the %1 axis").arg(side_words[side]));
        // The inputs that move V_D, as the parameter table lists them.
        for (Param p : kMapInputs) s.input->addItem(qs(param_row(p).label), int(p));
        chosen_[side] = starting_input(side);
        s.input->setCurrentIndex(s.input->findData(int(chosen_[side])));
        s.from = new QLineEdit(this);
        s.to = new QLineEdit(this);
        s.from->setObjectName(side == 0 ? "x_from" : "y_from");
        s.to->setObjectName(side == 0 ? "x_to" : "y_to");
        s.from->setAccessibleName(QString("Lower end of the %1 range").arg(side_words[side]));
        s.to->setAccessibleName(QString("Upper end of the %1 range").arg(side_words[side]));
        for (QLineEdit* edit : {s.from, s.to}) {
            edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 12 + 12);
            // The map follows its ranges as they are typed, as it follows the form.
            connect(edit, &QLineEdit::textEdited, this, guarded("Design map", [this] { refresh(); }));
        }
        // However the choice is made (a click, the keyboard, the wheel, an assistive tool).
        connect(s.input, &QComboBox::currentIndexChanged, this,
                guarded("Design map", [this, side] { input_chosen(side); }));

        auto* name = new QLabel(side_names[side], this);
        name->setBuddy(s.input);
        auto* from = new QLabel("from", this);
        from->setBuddy(s.from);
        auto* to = new QLabel("to", this);
        to->setBuddy(s.to);
        const int row = side + 1;
        grid->addWidget(name, row, 0);
        grid->addWidget(s.input, row, 1);
        grid->addWidget(from, row, 2);
        grid->addWidget(s.from, row, 3);
        grid->addWidget(to, row, 4);
        grid->addWidget(s.to, row, 5);
    }
    centre_ = new QPushButton("Centre on the wing", this);
    centre_->setObjectName("centre");
    centre_->setAccessibleName("Centre both ranges on the form's wing");
    centre_->setToolTip("Both ranges from half to one and a half times the form's values");
    connect(centre_, &QPushButton::clicked, this, guarded("Centre on the wing", [this] { centre_on_wing(); }));
    grid->addWidget(centre_, 2, 7);
    grid->setColumnStretch(6, 1);
    return grid;
}

void DesignMapWindow::build_plot() {
    canvas_ = make_plot_canvas(this, "Design map");
    canvas_->setAccessibleName("Design map: the divergence speed over two inputs of the wing");
    canvas_->setMinimumSize(400, 300);
    title_ = qobject_cast<QCPTextElement*>(canvas_->plotLayout()->element(0, 0));
    QCPAxisRect* rect = canvas_->axisRect();
    rect->setupFullAxesBox(true);

    colour_map_ = new QCPColorMap(canvas_->xAxis, canvas_->yAxis);
    colour_map_->setName("Divergence speed");
    colour_map_->setInterpolate(true); // a smooth field, as the speed is
    colour_map_->setTightBoundary(true); // the image ends at the ranges' ends, as the axes do
    colour_map_->removeFromLegend();
    scale_ = new QCPColorScale(canvas_);
    scale_->setType(QCPAxis::atRight);
    canvas_->plotLayout()->addElement(1, 1, scale_);
    colour_map_->setColorScale(scale_);
    // The scale as tall as the plotting area.
    auto* group = new QCPMarginGroup(canvas_);
    rect->setMarginGroup(QCP::msTop | QCP::msBottom, group);
    scale_->setMarginGroup(QCP::msTop | QCP::msBottom, group);

    // The line, its label, and the wing; drawn above the map. The label hangs a few pixels off a
    // point of the line, whatever the zoom: its position is in pixels from an invisible tracer there.
    limit_anchor_ = new QCPItemTracer(canvas_);
    limit_anchor_->setStyle(QCPItemTracer::tsNone);
    limit_anchor_->setVisible(false);
    limit_label_ = new QCPItemText(canvas_);
    limit_label_->position->setParentAnchor(limit_anchor_->position);
    limit_label_->setClipToAxisRect(true);
    limit_label_->setBrush(QColor(255, 255, 255, 225));
    limit_label_->setPen(QPen(Qt::black, 0.5));
    limit_label_->setPadding(QMargins(4, 2, 4, 2));
    limit_label_->setVisible(false);

    marker_ = canvas_->addGraph();
    marker_->setName("This wing");
    marker_->setLineStyle(QCPGraph::lsNone);
    const double px = points_to_pixels(canvas_, 1.0);
    marker_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black, 2.0 * px), QBrush(Qt::white), 9.0 * px));
    grey_key_ = canvas_->addGraph();
    grey_key_->setName("No divergence speed");
    grey_key_->setLineStyle(QCPGraph::lsNone);
    grey_key_->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(QColor(150, 150, 150)), QBrush(kNoSpeedColour), 9.0 * px));

    // The legend in a row of its own below the plot, where it hides no part of the map.
    QCPLegend* legend = canvas_->legend;
    legend->setVisible(true);
    rect->insetLayout()->take(legend);
    canvas_->plotLayout()->addElement(2, 0, legend);
    canvas_->plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setFillOrder(QCPLegend::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setMargins(QMargins(4, 0, 4, 4));
    canvas_->plotLayout()->setRowSpacing(2);
    canvas_->plotLayout()->setMargins(QMargins(0, 0, 6, 0)); // room right of the scale's label

    canvas_->setCursor(Qt::PointingHandCursor);
    toolbar_ = new NavigationToolbar(canvas_, this);
    // The status bar reads out both values with the speed there: the toolbar's own coordinates,
    // named when it was made, would repeat them under names that a new choice of inputs makes wrong.
    for (QAction* tool : toolbar_->actions())
        if (qobject_cast<QLabel*>(toolbar_->widgetForAction(tool))) tool->setVisible(false);
    export_ = new QAction("Export CSV", this);
    export_->setObjectName("export_csv");
    export_->setToolTip(qs(fmt::format("Write the grid to {} in the current folder", kDesignMapCsvName)));
    export_->setEnabled(false);
    connect(export_, &QAction::triggered, this, guarded("Export CSV", [this] { export_csv(); }));
    // Beside "Save…", before the spacer that pushes the read-out to the right.
    const QList<QAction*> tools = toolbar_->actions();
    QAction* before = nullptr;
    for (qsizetype n = 0; n + 1 < tools.size(); ++n)
        if (tools[n]->text() == "Save…") before = tools[n + 1];
    toolbar_->insertAction(before, export_);

    connect(canvas_, &QCustomPlot::mouseMove, this,
            guarded("Design map", [this](QMouseEvent* event) { point_at(event->position()); }));
    // A click types the values under the pointer into the form; while the toolbar pans or zooms, a
    // press belongs to it.
    connect(canvas_, &QCustomPlot::mousePress, this, guarded("Design map", [this](QMouseEvent* event) {
                if (event->button() == Qt::LeftButton && toolbar_->mode() == NavigationToolbar::Mode::none)
                    click_at(event->position());
            }));
    canvas_->installEventFilter(this);
}

QStatusBar* DesignMapWindow::build_status_bar() {
    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    readout_ = new QLabel(bar);
    readout_->setObjectName("readout");
    readout_->setTextFormat(Qt::PlainText);
    summary_ = new QLabel(bar);
    summary_->setObjectName("summary");
    summary_->setTextFormat(Qt::PlainText);
    readout_->setContentsMargins(6, 0, 0, 0);
    summary_->setContentsMargins(0, 0, 6, 0);
    bar->addWidget(readout_, 1);
    bar->addPermanentWidget(summary_);
    return bar;
}

bool DesignMapWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Leave) point_at(std::nullopt);
    return QWidget::eventFilter(watched, event);
}

// ---- the ranges ---------------------------------------------------------------------------------

Param DesignMapWindow::side_input(int side) const { return Param(sides_[side].input->currentData().toInt()); }

// The form's wing, or the table's where the form does not read: ranges need a value to centre on.
WingParams DesignMapWindow::wing_for_ranges() const {
    const auto read = read_params(form_());
    return std::holds_alternative<WingParams>(read) ? std::get<WingParams>(read) : initial_params();
}

void DesignMapWindow::set_range_around(int side, const WingParams& wing) {
    const Param p = side_input(side);
    const MapAxis axis = default_axis(p, wing);
    sides_[side].from->setText(qs(range_end_text(axis.from)));
    sides_[side].to->setText(qs(range_end_text(axis.to)));
}

void DesignMapWindow::input_chosen(int side) {
    const int other = 1 - side;
    const Param p = side_input(side);
    if (p == chosen_[side]) return;
    if (p == chosen_[other]) {
        // The other side's input: the two sides change places, ranges and all.
        const QString from = sides_[other].from->text(), to = sides_[other].to->text();
        {
            const QSignalBlocker quiet(sides_[other].input); // a swap, not a choice of its own
            sides_[other].input->setCurrentIndex(sides_[other].input->findData(int(chosen_[side])));
        }
        sides_[other].from->setText(sides_[side].from->text());
        sides_[other].to->setText(sides_[side].to->text());
        sides_[side].from->setText(from);
        sides_[side].to->setText(to);
        chosen_[other] = chosen_[side];
    } else {
        set_range_around(side, wing_for_ranges());
    }
    chosen_[side] = p;
    refresh();
}

void DesignMapWindow::centre_on_wing() {
    const WingParams wing = wing_for_ranges();
    for (int side = 0; side < 2; ++side) set_range_around(side, wing);
    refresh();
}

// ---- following the form -------------------------------------------------------------------------

void DesignMapWindow::refresh() {
    const FormTexts texts = form_();
    const auto read = read_params(texts);
    if (const auto* failure = std::get_if<ReadFailure>(&read)) {
        const std::string key = failure->param ? std::string(param_row(*failure->param).key) + ": " : "";
        show_no_map(fmt::format("The form does not read: {}{}", key, failure->description));
        return;
    }
    MapRequest r;
    r.wing = std::get<WingParams>(read);
    r.quantity = MapQuantity(quantity_->currentData().toInt());
    for (int side = 0; side < 2; ++side) {
        MapAxis& axis = side == 0 ? r.x : r.y;
        axis.param = side_input(side);
        double* ends[] = {&axis.from, &axis.to};
        const QLineEdit* edits[] = {sides_[side].from, sides_[side].to};
        for (int end = 0; end < 2; ++end) {
            const auto value = read_number(edits[end]->text().toStdString());
            if (const auto* failure = std::get_if<ReadFailure>(&value)) {
                show_no_map(fmt::format("The range of {} does not read: {}", param_row(axis.param).key,
                                        failure->description));
                return;
            }
            *ends[end] = std::get<double>(value);
        }
    }
    if (const auto problem = map_request_problem(r)) {
        show_no_map(*problem);
        return;
    }
    if (request_ && same_request(*request_, r)) return; // the map asked for already is this one
    request_ = r;
    request_texts_ = texts;
    problem_.clear();
    worker_->request(r, ++requested_);
    place_marker(); // the wing moves at once; its map follows
    show_summary();
    point_at(pointer_);
    canvas_->replot(QCustomPlot::rpQueuedReplot);
}

void DesignMapWindow::take_results() {
    auto result = worker_->take();
    // A result of a request since replaced is of no use: the newest one's is on its way.
    if (!result || result->id != requested_ || !request_) return;
    if (!result->map) {
        show_no_map(fmt::format("The map could not be made: {}", result->failure));
        return;
    }
    if (!result->preview) {
        drawn_ = result->id;
        map_texts_ = request_texts_;
    }
    compute_ms_ = result->ms;
    QElapsedTimer drawing;
    drawing.start();
    show_map(std::move(*result->map), result->preview);
    draw_ms_ = double(drawing.nsecsElapsed()) / 1e6;
}

bool DesignMapWindow::busy() const { return request_.has_value() && drawn_ != requested_; }

// ---- drawing ------------------------------------------------------------------------------------

void DesignMapWindow::show_map(DesignMap map, bool preview) {
    const bool new_view = !map_ || map_->request.x.param != map.request.x.param ||
                          map_->request.y.param != map.request.y.param || map_->request.x.from != map.request.x.from ||
                          map_->request.x.to != map.request.x.to || map_->request.y.from != map.request.y.from ||
                          map_->request.y.to != map.request.y.to;
    map_ = std::move(map);
    preview_ = preview;
    const DesignMap& m = *map_;
    const MapRequest& r = m.request;
    const int nx = int(m.x.size()), ny = int(m.y.size());

    QCPColorMapData* data = colour_map_->data();
    if (data->keySize() != nx || data->valueSize() != ny) data->setSize(nx, ny);
    data->setRange(QCPRange(r.x.from, r.x.to), QCPRange(r.y.from, r.y.to));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) data->setCell(i, j, m.value(m.index(std::size_t(i), std::size_t(j))));
    const ValueRange range = colour_range(m).value_or(ValueRange{0.0, 1.0});
    colour_map_->setGradient(gradient_for(range, colour_level(r)));
    colour_map_->setDataRange(QCPRange(range.low, range.high));
    colour_map_->setVisible(true);
    scale_->axis()->setLabel(qs(quantity_row(r.quantity).label));

    canvas_->xAxis->setLabel(qs(param_row(r.x.param).label));
    canvas_->yAxis->setLabel(qs(param_row(r.y.param).label));
    if (new_view) {
        canvas_->xAxis->setRange(r.x.from, r.x.to);
        canvas_->yAxis->setRange(r.y.from, r.y.to);
        toolbar_->restart_history(); // home is the new map's whole extent
    }
    title_->setText(qs(fmt::format("{} over {} and {}{}", quantity_row(r.quantity).name,
                                   input_symbol(param_row(r.x.param).key), input_symbol(param_row(r.y.param).key),
                                   preview ? " (preview)" : "")));
    draw_limit_line();
    grey_key_->setName(r.quantity == MapQuantity::reversal ? "No reversal speed" : "No divergence speed");
    if (m.without_speed() > 0) grey_key_->addToLegend();
    else grey_key_->removeFromLegend();
    place_marker();
    show_summary();
    export_->setEnabled(!preview);
    canvas_->replot();
    point_at(pointer_);
}

void DesignMapWindow::draw_limit_line() {
    const std::vector<ContourLine> lines = speed_limit_lines(*map_);
    while (curves_.size() < lines.size()) {
        auto* curve = new QCPCurve(canvas_->xAxis, canvas_->yAxis);
        curve->setPen(QPen(Qt::black, points_to_pixels(canvas_, 1.5)));
        curve->removeFromLegend();
        curves_.push_back(curve);
    }
    for (std::size_t n = 0; n < curves_.size(); ++n) {
        QCPCurve* curve = curves_[n];
        const bool drawn = n < lines.size();
        QVector<double> keys, values;
        if (drawn) {
            keys.reserve(qsizetype(lines[n].size()));
            values.reserve(qsizetype(lines[n].size()));
            for (const ContourPoint& p : lines[n]) {
                keys.append(p.x);
                values.append(p.y);
            }
        }
        curve->setData(keys, values);
        curve->setVisible(drawn);
        curve->removeFromLegend();
    }
    const double v_max = map_->request.wing[Param::V];
    if (!lines.empty()) {
        curves_[0]->setName(qs(fmt::format("{} = {} × V_max", mapped_speed(map_->request.quantity),
                                           fixed_text(kDivergenceSpeedFactor, 0, 2))));
        curves_[0]->addToLegend();
    }
    const std::optional<LabelAnchor> anchor = label_anchor(lines);
    limit_label_->setVisible(anchor.has_value());
    if (!anchor) return;
    limit_label_->setText(qs(speed_limit_label(v_max, map_->request.quantity)));
    limit_anchor_->position->setCoords(anchor->at.x, anchor->at.y);
    // Off the line, in the angle it leaves free: above on the left of a rising line, above on the
    // right of a falling one; below on the other side where the frame is too near.
    const QCPRange xr = canvas_->xAxis->range(), yr = canvas_->yAxis->range();
    const double fx = (anchor->at.x - xr.lower) / xr.size(), fy = (anchor->at.y - yr.lower) / yr.size();
    const bool room_above = fy < 0.85 && (anchor->rising ? fx > 0.35 : fx < 0.65);
    const bool above = room_above, left = anchor->rising == above;
    limit_label_->setPositionAlignment((left ? Qt::AlignRight : Qt::AlignLeft) | (above ? Qt::AlignBottom : Qt::AlignTop));
    const double gap = points_to_pixels(canvas_, 3.0);
    limit_label_->position->setCoords(left ? -gap : gap, above ? -gap : gap);
}

void DesignMapWindow::place_marker() {
    if (!request_) {
        marker_->data()->clear();
        marker_->setVisible(false);
        return;
    }
    const WingParams& w = request_->wing;
    marker_->setData(QVector<double>{w[request_->x.param]}, QVector<double>{w[request_->y.param]});
    marker_->setVisible(true);
}

void DesignMapWindow::show_no_map(const std::string& why) {
    problem_ = why;
    request_.reset();
    ++requested_; // whatever is on its way belongs to a wing that is gone
    map_.reset();
    preview_ = false;
    colour_map_->setVisible(false);
    for (QCPCurve* curve : curves_) {
        curve->setVisible(false);
        curve->removeFromLegend();
    }
    grey_key_->removeFromLegend();
    limit_label_->setVisible(false);
    place_marker();
    title_->setText(qs("No map: " + why));
    export_->setEnabled(false);
    set_summary("No map", true);
    point_at(pointer_);
    canvas_->replot();
}

void DesignMapWindow::set_summary(const std::string& text, bool problem) {
    const QString shown = qs(text);
    if (summary_->text() != shown) {
        summary_->setText(shown);
        summary_->setAccessibleName(shown);
    }
    QPalette palette = summary_->parentWidget()->palette();
    if (problem) palette.setColor(QPalette::WindowText, QColor(176, 0, 32));
    summary_->setPalette(palette);
}

void DesignMapWindow::show_summary() {
    if (!request_) return;
    std::string text;
    if (busy()) {
        text = preview_ && map_ ? fmt::format("Preview of {0} × {0} wings; making the map of {1} × {2}…",
                                              map_->x.size(), request_->nx, request_->ny)
                                : std::string("Making the map…");
    } else if (map_) {
        text = fmt::format("{} × {} wings", map_->x.size(), map_->y.size());
        if (const std::size_t none = map_->without_speed())
            text += fmt::format(", {} without a {} speed (grey)", none,
                                map_->request.quantity == MapQuantity::reversal ? "reversal" : "divergence");
        const MapRequest& r = map_->request;
        const double x = request_->wing[r.x.param], y = request_->wing[r.y.param];
        if (!(r.x.from <= x && x <= r.x.to && r.y.from <= y && y <= r.y.to)) text += "; the form's wing lies outside the map";
    }
    set_summary(text, false);
}

// ---- the pointer --------------------------------------------------------------------------------

std::optional<std::pair<double, double>> DesignMapWindow::values_at(const QPointF& pixel) const {
    const QCPAxisRect* rect = canvas_->axisRect();
    if (!rect->rect().contains(pixel.toPoint()) || rect->width() <= 0 || rect->height() <= 0) return std::nullopt;
    const QCPAxis* x = canvas_->xAxis;
    const QCPAxis* y = canvas_->yAxis;
    return std::pair{pointer_value(x->pixelToCoord(pixel.x()), x->range().size() / rect->width()),
                     pointer_value(y->pixelToCoord(pixel.y()), y->range().size() / rect->height())};
}

void DesignMapWindow::point_at(std::optional<QPointF> pixel) {
    pointer_ = pixel;
    std::string text;
    if (pixel) {
        if (!request_) text = problem_;
        else if (const auto values = values_at(*pixel)) text = map_readout(*request_, values->first, values->second);
    }
    const QString shown = qs(text);
    if (readout_->text() != shown) {
        readout_->setText(shown);
        // A label with an accessible name shows a screen reader only that name: it carries the numbers.
        readout_->setAccessibleName(shown.isEmpty() ? QString("Read-out of the pointer") : shown);
    }
}

void DesignMapWindow::click_at(const QPointF& pixel) {
    if (!request_) return;
    const auto values = values_at(pixel);
    if (!values) return;
    const Param x = request_->x.param, y = request_->y.param;
    set_inputs_({{x, input_text(values->first)}, {y, input_text(values->second)}});
}

std::vector<QCPCurve*> DesignMapWindow::limit_curves() const {
    std::vector<QCPCurve*> shown;
    for (QCPCurve* curve : curves_)
        if (curve->visible()) shown.push_back(curve);
    return shown;
}

// ---- export -------------------------------------------------------------------------------------

void DesignMapWindow::export_csv() {
    if (!map_ || preview_) return;
    export_with_box(this, std::string(kDesignMapCsvName), design_map_csv(*map_, map_texts_));
}

} // namespace wing
