#include "app/galerkin_app.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <iostream>
#include <qcustomplot.h>

#include "app/plot_grid.h"
#include "app/resources.hpp"
#include "core/text_format.hpp"
#include "detail/logo_popup.h"
#include "detail/pop_out_window.h"
#include "divergence/divergence_window.h"
#include "widgets/lanczos_image.h"
#include "widgets/plot_style.h"

namespace wing {
namespace {

constexpr int kThumbWidth = 200;
constexpr int kThumbHeight = 80;
const QColor kPaneColour("lightgray");

QFont arial(int points, bool bold = false) {
    QFont font("Arial", points);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    return font;
}

QString qstring(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// A grid cell's widget with the given space above and below (Qt layouts have no per-cell padding).
QWidget* padded(QWidget* inner, int above, int below, int sides = 0) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(sides, above, sides, below);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    return box;
}

} // namespace

GalerkinApp::GalerkinApp() {
    setWindowTitle("3D Wing Divergence");
    resize(1400, 850);
    setMinimumSize(1100, 700);

    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    setCentralWidget(central);

    auto* left = new QFrame(central);
    build_left_column(left);
    columns->addWidget(left, 0);

    // The grey pane keeps 4 pixels of window background on every side, so the space lies outside
    // its frame, in a layout of its own.
    right_ = new QFrame(central);
    build_right_pane(right_);
    auto* right_space = new QVBoxLayout;
    right_space->setContentsMargins(4, 4, 4, 4);
    right_space->addWidget(right_);
    columns->addLayout(right_space, 1);

    // The first plot ever drawn pays for loading fonts (the italic θ comes from a fallback face)
    // and filling glyph caches. Pay it while the user reads the introduction, not on the first
    // Calculate.
    QTimer::singleShot(0, this, &GalerkinApp::warm_up_plotting);
}

void GalerkinApp::warm_up_plotting() {
    QCustomPlot scratch;
    scratch.resize(400, 300);
    const double x[] = {0.0, 1.0}, y[] = {0.0, 1.0};
    draw_twist_line(scratch.axisRect(), x, y, Qt::black, 3.0);
    scratch.plotLayout()->insertRow(0);
    scratch.plotLayout()->addElement(0, 0, make_title(&scratch, QString::fromStdString(speed_text(1.0)), 10));
    scratch.toPixmap(400, 300);
}

GalerkinApp::~GalerkinApp() = default;

void GalerkinApp::build_left_column(QWidget* left) {
    // The column asks for 300 pixels, but the grid gives it the width its content needs.
    left->setMinimumWidth(0);
    left->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(left);
    outer->setContentsMargins(6, 6, 6, 6);
    form_ = new QGridLayout;
    form_->setHorizontalSpacing(0);
    form_->setVerticalSpacing(0);
    outer->addLayout(form_);
    outer->addStretch(1); // the content sits at the top of the column

    auto* title = new QLabel("3D Wing");
    title->setFont(arial(16, true));
    form_->addWidget(padded(title, 5, 5), 0, 0, 1, 2, Qt::AlignHCenter);

    load_logo();

    const QFontMetrics metrics(font());
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const ParamSpec& param = kWingParams[i];
        const int row = start_row_ + int(i);
        auto* label = new QLabel(qstring(param.label));
        auto* field = new QLineEdit(qstring(param.initial));
        field->setObjectName(qstring(param.key));
        // Twelve characters wide, plus the frame's own padding.
        field->setFixedWidth(metrics.horizontalAdvance(QString(12, QLatin1Char('0'))) + 12);
        auto* label_box = new QWidget;
        auto* label_layout = new QHBoxLayout(label_box);
        label_layout->setContentsMargins(4, 4, 4, 4);
        label_layout->addWidget(label, 0, Qt::AlignRight | Qt::AlignVCenter);
        form_->addWidget(label_box, row, 0, Qt::AlignRight);
        form_->addWidget(padded(field, 4, 4, 4), row, 1, Qt::AlignHCenter);
        entries.emplace_back(std::string(param.key), field);
    }

    auto* control = new QLabel("Control");
    control->setFont(arial(12, true));
    form_->addWidget(padded(control, 10, 2), start_row_ + 13, 0, 1, 2, Qt::AlignHCenter);

    auto* btn_frame = new QWidget;
    auto* buttons = new QVBoxLayout(btn_frame);
    buttons->setContentsMargins(0, 5, 0, 5);
    buttons->setSpacing(4); // 2 pixels above and below each button
    const int button_width = metrics.horizontalAdvance(QString(12, QLatin1Char('0'))) + 24;
    auto add_button = [&](const QString& text, auto action) {
        auto* button = new QPushButton(text, btn_frame);
        button->setMinimumWidth(button_width);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, action);
        return button;
    };
    add_button("Calculate", &GalerkinApp::calculate);
    add_button("Find Divergence speed", &GalerkinApp::open_divergence_window);
    add_button("Help", &GalerkinApp::show_help_text);
    add_button("Exit", &QWidget::close);
    form_->addWidget(btn_frame, start_row_ + 14, 0, 1, 2, Qt::AlignHCenter);
}

void GalerkinApp::load_logo() {
    logo_path_ = resource_path(kLogoFile);
    try {
        img = LanczosImage(logo_path_).scaled(kThumbWidth, kThumbHeight);
    } catch (const std::exception& e) {
        std::cout << "Image not loaded: " << e.what() << std::endl;
        start_row_ = 1;
        return;
    }
    logo_lbl_ = new QLabel;
    logo_lbl_->setObjectName("logo");
    logo_lbl_->setPixmap(QPixmap::fromImage(*img));
    logo_lbl_->setFixedSize(kThumbWidth, kThumbHeight);
    logo_lbl_->setCursor(Qt::PointingHandCursor);
    logo_lbl_->setToolTip("Show the logo enlarged");
    logo_lbl_->installEventFilter(this);
    form_->addWidget(padded(logo_lbl_, 5, 5), 1, 0, 1, 2, Qt::AlignHCenter);
    start_row_ = 2;
}

void GalerkinApp::build_right_pane(QFrame* right) {
    right->setAutoFillBackground(true);
    QPalette pane = right->palette();
    pane.setColor(QPalette::Window, kPaneColour);
    right->setPalette(pane);
    // The three occupants share one cell that fills the pane: the banner, when shown, lies over the
    // other two.
    auto* stack = new QGridLayout(right);
    stack->setContentsMargins(0, 0, 0, 0);

    intro_text = read_intro(std::cerr);

    intro_lbl = new QTextEdit(right);
    intro_lbl->setObjectName("intro");
    intro_lbl->setFont(arial(12));
    intro_lbl->setFrameShape(QFrame::NoFrame);
    intro_lbl->setLineWrapMode(QTextEdit::WidgetWidth);
    intro_lbl->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    intro_lbl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro_lbl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro_lbl->document()->setDocumentMargin(20); // 20 pixels inside on every side
    QPalette text_palette = intro_lbl->palette();
    text_palette.setColor(QPalette::Base, kPaneColour);
    text_palette.setColor(QPalette::Window, kPaneColour);
    text_palette.setColor(QPalette::Text, Qt::black);
    intro_lbl->setPalette(text_palette);
    intro_lbl->setPlainText(QString::fromStdString(intro_text));
    intro_lbl->setReadOnly(true);
    stack->addWidget(intro_lbl, 0, 0);

    calc_label = new QLabel("CALCULATING...", right);
    calc_label->setFont(arial(24, true));
    calc_label->setAlignment(Qt::AlignCenter);
    calc_label->setAutoFillBackground(true);
    QPalette banner = calc_label->palette();
    banner.setColor(QPalette::Window, kPaneColour);
    banner.setColor(QPalette::WindowText, Qt::black);
    calc_label->setPalette(banner);
    calc_label->hide();
    // The banner lies over the whole pane, so it stays out of the layout and follows the pane's
    // size by itself.
    right->installEventFilter(this);

    fig = new QCustomPlot(right);
    canvas = fig;
    canvas->setObjectName("canvas");
    fig->setBackground(kPaneColour);
    // Ten by seven inches on the screen's scale; the canvas then follows the pane's size.
    fig->resize(int(10 * fig->logicalDpiX()), int(7 * fig->logicalDpiY()));
    fig->setCursor(Qt::PointingHandCursor);
    fig->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    grid_ = std::make_unique<PlotGrid>(fig);
    canvas->hide();
    stack->addWidget(canvas, 0, 0);
}

bool GalerkinApp::eventFilter(QObject* watched, QEvent* event) {
    if (watched == right_ && event->type() == QEvent::Resize) calc_label->setGeometry(right_->rect());
    // A double click's second press arrives as a double-click event: it opens one more viewer too.
    if (watched == logo_lbl_ &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        open_logo_popup();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void GalerkinApp::open_logo_popup() {
    auto* popup = new LogoPopup(this, logo_path_);
    popup->show();
}

QLineEdit* GalerkinApp::entry(std::string_view key) const {
    for (const auto& [k, field] : entries)
        if (k == key) return field;
    return nullptr;
}

std::variant<WingParams, ReadFailure> GalerkinApp::read_form() const {
    std::array<std::string, kParamCount> texts;
    for (std::size_t i = 0; i < kParamCount; ++i) texts[i] = entries[i].second->text().toStdString();
    return read_params(texts);
}

void GalerkinApp::show_graph_area() {
    if (first_calc_done) return;
    first_calc_done = true;
    intro_lbl->hide();
    canvas->show();
}

void GalerkinApp::show_help_text() {
    if (first_calc_done) {
        canvas->hide();
        calc_label->hide();
        axes_data.clear();
        disconnect_click_hook();
    } else {
        first_calc_done = true;
    }
    intro_lbl->show();
    intro_lbl->setReadOnly(false);
    intro_lbl->setPlainText(QString::fromStdString(intro_text));
    intro_lbl->setReadOnly(true);
}

void GalerkinApp::disconnect_click_hook() {
    if (!click_cid) return;
    disconnect(click_cid->press);
    disconnect(click_cid->double_click);
    click_cid.reset();
}

void GalerkinApp::open_divergence_window() {
    auto* window = new DivergenceWindow(this, [this] { return read_form(); });
    window->show();
}

void GalerkinApp::calculate() {
    show_graph_area();

    auto form = read_form();
    std::string refusal;
    GraphCount count;
    if (auto* failure = std::get_if<ReadFailure>(&form)) {
        refusal = failure->description;
    } else {
        count = graph_count(std::get<WingParams>(form)[Param::graphs]);
        refusal = count.refusal;
    }
    if (!refusal.empty()) {
        QMessageBox::critical(this, "Input error", QString::fromStdString(refusal));
        return;
    }
    const WingParams params = std::get<WingParams>(form);
    const int n_graphs = count.count;

    // The banner must be on screen before the GUI thread is held by the series: lay out and paint
    // now, without handling any user input (or anything else queued).
    intro_lbl->hide();
    canvas->hide();
    calc_label->show();
    calc_label->raise();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    calc_label->setGeometry(right_->rect());
    right_->repaint();

    const std::vector<double> speeds = speed_series(params[Param::V], n_graphs);
    const std::vector<Rgba> colours = series_colours(n_graphs);
    const GridShape shape = grid_shape(n_graphs);

    grid_->clear();
    const auto& cells = grid_->create_cells(shape.rows, shape.cols);
    axes_data.clear();

    try {
        for (int i = 0; i < n_graphs; ++i) {
            const double v = speeds[i];
            const TwistSeries r = galerkin_solution(params.solver_inputs(v));
            draw_twist_line(cells[i], r.x, r.y, to_qcolor(colours[i]), 3.0);
            grid_->set_cell_title(i, QString::fromStdString(speed_text(v)));
            axes_data.push_back(AxesRecord{cells[i], {r.x.begin(), r.x.end()}, {r.y.begin(), r.y.end()}, v, colours[i]});
        }
    } catch (const std::exception& e) {
        // The banner stays over the pane; "Help" or the next accepted Calculate clears it.
        std::cerr << "Calculate stopped: " << e.what() << std::endl;
        return;
    }
    grid_->hide_cells_from(n_graphs);

    disconnect_click_hook();
    click_cid = ClickHook{connect(fig, &QCustomPlot::mousePress, this, &GalerkinApp::on_graph_click),
                          connect(fig, &QCustomPlot::mouseDoubleClick, this, &GalerkinApp::on_graph_click)};

    grid_->set_figure_title(QString::fromStdString(fmt::format("Galerkin FEM – {} speeds", n_graphs)));

    calc_label->hide();
    canvas->show();
    fig->replot(QCustomPlot::rpImmediateRefresh);
}

void GalerkinApp::on_graph_click(QMouseEvent* event) {
    QCPAxisRect* cell = grid_->cell_at(event->position());
    if (!cell) return;
    for (const AxesRecord& record : axes_data) {
        if (record.ax == cell) {
            auto* popout = new PopOutWindow(this, record.x, record.y, record.v, to_qcolor(record.colour));
            popout->show();
            return;
        }
    }
}

} // namespace wing
