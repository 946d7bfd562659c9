#include "app/galerkin_app.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QCloseEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPushButton>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <iostream>
#include <qcustomplot.h>

#include "app/plot_grid.h"
#include "core/command_line.hpp"
#include "core/drawn_wing.hpp"
#include "core/file_io.hpp"
#include "core/resources.hpp"
#include "core/text_format.hpp"
#include "core/version.hpp"
#include "core/wing_cautions.hpp"
#include "core/wing_file.hpp"
#include "detail/logo_popup.h"
#include "detail/pop_out_window.h"
#include "divergence/divergence_analysis_window.h"
#include "divergence/divergence_window.h"
#include "widgets/busy_overlay.h"
#include "widgets/clickable_label.h"
#include "widgets/guarded.h"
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

// Twelve characters wide, plus the frame's own padding.
int field_width(const QFontMetrics& metrics) { return metrics.horizontalAdvance(QString(12, QLatin1Char('0'))) + 12; }

} // namespace

std::string about_text() {
    return fmt::format("3D Wing Divergence\n"
                       "Version {}\n"
                       "Licence: MIT\n"
                       "Static twist of a tapered cantilevered wing in torsion by a two-term Galerkin method "
                       "with exact integrals; divergence speed by a stepped sweep and by a converged Ritz series.",
                       kVersion);
}

GalerkinApp::GalerkinApp() {
    setWindowTitle("3D Wing Divergence");
    resize(1400, 850);
    setMinimumSize(1100, 700);

    auto* central = new QWidget(this);
    auto* columns = new QHBoxLayout(central);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    setCentralWidget(central);
    columns->addWidget(build_left_column(), 0);
    // The grey pane keeps 4 pixels of window background on every side, so the space lies outside
    // its frame, in a layout of its own.
    auto* right_space = new QVBoxLayout;
    right_space->setContentsMargins(4, 4, 4, 4);
    right_space->addWidget(build_right_pane());
    columns->addLayout(right_space, 1);

    build_menus();
    build_status_bar();
    build_file_label();
    set_tab_order();
    setAcceptDrops(true); // a wing file dropped on the window opens it

    QTimer::singleShot(0, this, guarded("the plotting warm-up", &PlotGrid::warm_up));
}

GalerkinApp::~GalerkinApp() = default;

// The left column: title, logo, the form, "Control" and the buttons in a grid of two columns. Qt
// layouts have no padding per cell: labels carry theirs as contents margins, and the rows and the
// column of the entry fields are given the size of their widget plus its padding.
QWidget* GalerkinApp::build_left_column() {
    auto* left = new QFrame;
    left->setObjectName("left");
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
    title->setContentsMargins(0, 5, 0, 5);
    form_->addWidget(title, 0, 0, 1, 2, Qt::AlignHCenter);

    load_logo();
    build_form();

    auto* control = new QLabel("Control");
    control->setFont(arial(12, true));
    control->setContentsMargins(0, 10, 0, 2);
    // Below the parameters: one row for the heading, one for the buttons.
    const int below_form = start_row_ + int(kWingParams.size());
    form_->addWidget(control, below_form, 0, 1, 2, Qt::AlignHCenter);

    form_->addWidget(build_buttons(), below_form + 1, 0, 1, 2, Qt::AlignHCenter);
    return left;
}

void GalerkinApp::load_logo() {
    logo_path_ = resource_path(kLogoFile);
    QPixmap shown;
    try {
        const LanczosImage full(logo_path_);
        img = full.scaled(kThumbWidth, kThumbHeight);
        // On a high-density screen the thumbnail is resampled from the full image at the screen's
        // pixels rather than stretched from the 200 × 80 one, so it stays sharp.
        const qreal ratio = devicePixelRatioF();
        shown = QPixmap::fromImage(ratio > 1.0 ? full.scaled(qRound(kThumbWidth * ratio), qRound(kThumbHeight * ratio))
                                               : *img);
        shown.setDevicePixelRatio(ratio > 1.0 ? ratio : 1.0);
    } catch (const std::exception& e) {
        img.reset();
        std::cout << "Image not loaded: " << e.what() << std::endl;
        start_row_ = 1;
        return;
    }
    logo_lbl_ = new ClickableLabel;
    logo_lbl_->setObjectName("logo");
    logo_lbl_->setPixmap(shown);
    logo_lbl_->setFixedSize(kThumbWidth, kThumbHeight);
    logo_lbl_->setToolTip("Show the logo enlarged");
    logo_lbl_->setAccessibleName("Logo");
    connect(logo_lbl_, &ClickableLabel::pressed, this, guarded("the logo", [this] { open_logo_popup(); }));
    form_->addWidget(logo_lbl_, 1, 0, 1, 2, Qt::AlignCenter);
    form_->setRowMinimumHeight(1, kThumbHeight + 5 + 5);
    start_row_ = 2;
}

// The thirteen parameters, one row each in table order: the label right-aligned in column 0, the
// field centred in column 1, both with 4 pixels on every side. Each label names its field, for the
// keyboard (buddy) and for screen readers (accessible name).
void GalerkinApp::build_form() {
    const int width = field_width(QFontMetrics(font()));
    form_->setColumnMinimumWidth(1, width + 4 + 4);
    for (std::size_t i = 0; i < kParamCount; ++i) {
        const ParamRow& param = kWingParams[i];
        const int row = start_row_ + int(i);
        auto* label = new QLabel(qstring(param.label));
        label->setContentsMargins(4, 4, 4, 4);
        auto* field = new QLineEdit(qstring(param.initial));
        field->setObjectName(qstring(param.key));
        field->setFixedWidth(width);
        field->setAccessibleName(label->text());
        label->setBuddy(field);
        form_->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        form_->addWidget(field, row, 1, Qt::AlignCenter);
        form_->setRowMinimumHeight(row, field->sizeHint().height() + 4 + 4);
        entries.emplace_back(std::string(param.key), field);
    }
}

// The button block: four buttons stacked, each stretched to the block's width, 2 pixels above and
// below each, 5 above and below the block.
QWidget* GalerkinApp::build_buttons() {
    auto* btn_frame = new QWidget;
    btn_frame->setObjectName("buttons");
    auto* buttons = new QVBoxLayout(btn_frame);
    buttons->setContentsMargins(0, 5, 0, 5);
    buttons->setSpacing(4);
    const int button_width = field_width(QFontMetrics(font())) + 12;
    // `text` is also what a failure report names, so it must be a string literal (see guarded).
    auto add_button = [&](const char* text, auto action) {
        auto* button = new QPushButton(text, btn_frame);
        button->setMinimumWidth(button_width);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, guarded(text, action));
        buttons_.push_back(button);
    };
    add_button("Calculate", [this] { calculate(); });
    add_button("Find Divergence speed", [this] { open_divergence_window(); });
    add_button("Help", [this] { show_help_text(); });
    add_button("Exit", [this] { close(); });
    return btn_frame;
}

// Tab walks the fields in table order, then the buttons from top to bottom. Set once every widget
// is in the window: Qt orders only widgets of one window.
void GalerkinApp::set_tab_order() {
    QWidget* previous = nullptr;
    auto chain = [&](QWidget* next) {
        if (previous) setTabOrder(previous, next);
        previous = next;
    };
    for (const auto& [key, field] : entries) chain(field);
    for (QPushButton* button : buttons_) chain(button);
}

// The grey pane and its three occupants, which share one cell that fills it: the introduction view,
// the figure, and the busy banner that lies over both when shown.
QFrame* GalerkinApp::build_right_pane() {
    right_ = new QFrame;
    right_->setObjectName("right");
    right_->setAutoFillBackground(true);
    QPalette pane = right_->palette();
    pane.setColor(QPalette::Window, kPaneColour);
    right_->setPalette(pane);
    auto* stack = new QGridLayout(right_);
    stack->setContentsMargins(0, 0, 0, 0);

    intro_text = read_intro(std::cerr);

    intro_view = new QTextEdit(right_);
    intro_view->setObjectName("intro");
    intro_view->setAccessibleName("Introduction");
    intro_view->setFont(arial(12));
    intro_view->setFrameShape(QFrame::NoFrame);
    intro_view->setLineWrapMode(QTextEdit::WidgetWidth);
    intro_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    intro_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intro_view->document()->setDocumentMargin(20); // 20 pixels inside on every side
    QPalette text_palette = intro_view->palette();
    text_palette.setColor(QPalette::Base, kPaneColour);
    text_palette.setColor(QPalette::Window, kPaneColour);
    text_palette.setColor(QPalette::Text, Qt::black);
    intro_view->setPalette(text_palette);
    intro_view->setPlainText(QString::fromStdString(intro_text));
    intro_view->setReadOnly(true);
    stack->addWidget(intro_view, 0, 0);

    calc_label = new BusyOverlay("CALCULATING...", arial(24, true), kPaneColour, right_);
    calc_label->setObjectName("busy");

    fig = new QCustomPlot(right_);
    fig->setObjectName("canvas");
    fig->setAccessibleName("Plots");
    fig->setBackground(kPaneColour);
    // Ten by seven inches on the screen's scale; the canvas then follows the pane's size.
    fig->resize(int(10 * fig->logicalDpiX()), int(7 * fig->logicalDpiY()));
    fig->setCursor(Qt::PointingHandCursor);
    fig->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    follow_device_pixel_ratio(fig);
    grid_ = std::make_unique<PlotGrid>(fig);
    fig->hide();
    stack->addWidget(fig, 0, 0);
    return right_;
}

void GalerkinApp::build_menus() {
    QMenu* file = menuBar()->addMenu("&File");
    build_file_actions(file);
    build_edit_menu();
    save_plots_ = file->addAction("Save plots as…");
    save_plots_->setObjectName("save_plots");
    save_plots_->setEnabled(false); // there is no grid until a Calculate completes
    connect(save_plots_, &QAction::triggered, this, guarded("Save plots as", [this] { save_plots_as(); }));
    file->addSeparator();
    QAction* quit = file->addAction("Quit");
    quit->setObjectName("quit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, guarded("Quit", [this] { close(); }));

    QMenu* analysis = menuBar()->addMenu("&Analysis");
    QAction* divergence = analysis->addAction("Divergence analysis…");
    divergence->setObjectName("divergence_analysis");
    divergence->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(divergence, &QAction::triggered, this,
            guarded("Divergence analysis", [this] { open_divergence_analysis(); }));

    QMenu* help = menuBar()->addMenu("&Help");
    QAction* about = help->addAction("About 3D Wing Divergence");
    about->setObjectName("about");
    connect(about, &QAction::triggered, this, guarded("About", [this] { show_about(); }));
}

void GalerkinApp::build_status_bar() {
    // Before the status, and only while the grid on screen no longer matches the form: the status
    // itself keeps telling how that grid's Calculate ended.
    stale_ = new QLabel;
    stale_->setObjectName("stale");
    stale_->setTextFormat(Qt::PlainText);
    QFont bold = stale_->font();
    bold.setBold(true);
    stale_->setFont(bold);
    stale_->hide();
    statusBar()->addWidget(stale_);
    for (const auto& [key, field] : entries)
        connect(field, &QLineEdit::textChanged, this, guarded("the stale mark", [this] { update_stale_mark(); }));

    status_ = new QLabel;
    status_->setObjectName("status");
    // A label with an accessible name shows a screen reader only that name: the name is the text.
    status_->setAccessibleName("Status");
    status_->setTextFormat(Qt::PlainText);
    // A permanent part of the bar: a menu's hints, shown while the pointer is on a menu item, do
    // not wipe it.
    statusBar()->addWidget(status_, 1);
}

void GalerkinApp::show_status(const std::string& text) {
    status_->setText(QString::fromStdString(text));
    status_->setAccessibleName(status_->text());
    // A narrow window cuts the line; the pointer on it shows the whole of it.
    status_->setToolTip(status_->text());
}

void GalerkinApp::update_stale_mark() {
    const std::vector<Param> changed = drawn_ ? changed_params(drawn_->texts, form_texts()) : std::vector<Param>{};
    if (changed.empty()) {
        stale_->clear();
        stale_->hide();
        return;
    }
    std::string keys;
    for (const Param p : changed) keys += (keys.empty() ? "" : ", ") + std::string(param_row(p).key);
    stale_->setText(QString::fromStdString(fmt::format("Plots out of date: {} changed since Calculate —", keys)));
    stale_->setAccessibleName(stale_->text());
    stale_->setToolTip("The plots show the form as it was at the last Calculate; press Calculate to draw it anew.");
    stale_->show();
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

QLabel* GalerkinApp::logo_label() const { return logo_lbl_; }

FormTexts GalerkinApp::form_texts() const {
    FormTexts texts;
    for (std::size_t i = 0; i < kParamCount; ++i) texts[i] = entries[i].second->text().toStdString();
    return texts;
}

std::variant<WingParams, ReadFailure> GalerkinApp::read_form() const { return read_params(form_texts()); }

void GalerkinApp::show_graph_area() {
    if (first_calc_done) return;
    first_calc_done = true;
    intro_view->hide();
    fig->show();
}

void GalerkinApp::show_help_text() {
    if (first_calc_done) {
        fig->hide();
        calc_label->hide();
        axes_data.clear();
        disconnect_click_hook();
        save_plots_->setEnabled(false);
        drawn_.reset();
        update_stale_mark();
    } else {
        first_calc_done = true;
    }
    intro_view->show();
    intro_view->setReadOnly(false);
    intro_view->setPlainText(QString::fromStdString(intro_text));
    intro_view->setReadOnly(true);
}

void GalerkinApp::disconnect_click_hook() {
    if (!click_cid) return;
    disconnect(click_cid->press);
    disconnect(click_cid->double_click);
    click_cid.reset();
}

void GalerkinApp::open_divergence_window() {
    auto* window = new DivergenceWindow(this, [this] { return form_texts(); });
    window->show();
}

void GalerkinApp::open_divergence_analysis() {
    auto* window = new DivergenceAnalysisWindow(this, [this] { return form_texts(); });
    // The analysis follows the form as it is typed; the connections go with the window.
    for (const auto& [key, field] : entries)
        connect(field, &QLineEdit::textChanged, window, guarded("Divergence analysis", [window] { window->refresh(); }));
    window->show();
}

// Read, solve, draw. The solving is the core's (the command line's `twist` solves the same series);
// this window only reads its form and shows the result.
void GalerkinApp::calculate() {
    show_graph_area();

    const FormTexts texts = form_texts();
    const auto form = read_params(texts);
    if (const auto* failure = std::get_if<ReadFailure>(&form)) {
        QMessageBox::critical(this, "Input error", QString::fromStdString(failure->description));
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto solved = solve_speed_series(std::get<WingParams>(form));
    if (const auto* refusal = std::get_if<SeriesRefusal>(&solved)) {
        QMessageBox::critical(this, "Input error", QString::fromStdString(refusal->why));
        return;
    }
    const SolvedSeries& series = std::get<SolvedSeries>(solved);

    // The banner must be on screen before the GUI thread is held by the drawing.
    save_plots_->setEnabled(false);
    intro_view->hide();
    fig->hide();
    calc_label->cover();
    drawn_.reset(); // the old grid leaves the screen
    update_stale_mark();

    draw_series(series);
    if (series.stop) {
        // The banner stays over the pane; "Help" or the next accepted Calculate clears it.
        std::cerr << "Calculate stopped: " << series.stop->why << std::endl;
        show_status(fmt::format("Stopped at {}: {}", speed_text(series.stop->v), series.stop->why));
        return;
    }
    grid_->hide_cells_from(series.count);
    connect_click_hook();
    grid_->set_figure_title(QString::fromStdString(fmt::format("Galerkin FEM – {} speeds", series.count)));

    calc_label->hide();
    fig->show();
    fig->replot(QCustomPlot::rpImmediateRefresh);
    save_plots_->setEnabled(true);
    drawn_ = DrawnForm{texts, std::get<WingParams>(form)};
    update_stale_mark();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    std::string status = fmt::format("Solved {} {} in {} ms", series.count, series.count == 1 ? "speed" : "speeds",
                                     std::llround(took.count()));
    // The plots draw whatever the equations give; the bar says when a speed is past divergence or a
    // number lies far outside any real wing, so that no one reads such a plot as a wing's twist.
    const WingParams& params = std::get<WingParams>(form);
    std::vector<double> speeds;
    for (const SeriesCurve& curve : series.curves) speeds.push_back(curve.v);
    std::vector<std::string> warnings = out_of_range_warnings(params);
    if (const auto past = past_divergence_warning(params.solver_inputs(0.0), speeds)) warnings.insert(warnings.begin(), *past);
    for (const std::string& warning : warnings) status += " — " + warning;
    show_status(status);
}

// One cell a solved speed, in the grid the series asks for; the records follow the cells.
void GalerkinApp::draw_series(const SolvedSeries& series) {
    grid_->clear();
    const auto& cells = grid_->create_cells(series.shape.rows, series.shape.cols);
    axes_data.clear();
    for (std::size_t i = 0; i < series.curves.size(); ++i) {
        const SeriesCurve& curve = series.curves[i];
        draw_span_line(cells[i], curve.twist, to_qcolor(curve.colour), 3.0);
        grid_->set_cell_title(int(i), QString::fromStdString(speed_text(curve.v)));
        axes_data.push_back(AxesRecord{cells[i], curve.v, curve.colour, curve.twist});
    }
}

void GalerkinApp::connect_click_hook() {
    disconnect_click_hook();
    const auto hook = guarded("a press on the plots", [this](QMouseEvent* event) { on_graph_click(event); });
    click_cid = PressHookConnections{connect(fig, &QCustomPlot::mousePress, this, hook),
                                     connect(fig, &QCustomPlot::mouseDoubleClick, this, hook)};
}

void GalerkinApp::on_graph_click(QMouseEvent* event) {
    QCPAxisRect* cell = grid_->cell_at(event->position());
    if (!cell) return;
    for (const AxesRecord& record : axes_data) {
        if (record.ax == cell) {
            auto* popout = new PopOutWindow(this, record.twist, record.v, to_qcolor(record.colour));
            popout->show();
            return;
        }
    }
}

void GalerkinApp::save_plots_as() {
    QString filter;
    const QString filters = "PNG image (*.png);;PDF document (*.pdf);;SVG image (*.svg)";
    QString path = QFileDialog::getSaveFileName(this, "Save plots as", "plots.png", filters, &filter);
    if (path.isEmpty()) return;
    // A name typed without a suffix takes the one of the chosen file type.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter.startsWith("PDF") ? ".pdf" : filter.startsWith("SVG") ? ".svg" : ".png";
    if (const auto failure = save_plots(path))
        QMessageBox::critical(this, "Export error", QString::fromStdString(*failure));
}

namespace {

// The caption below the grid on a saved page, laid out in lines that fit the page's width. Its
// font is sized in pixels, the unit of the page's coordinates, so it stands in the same proportion
// to the grid on a PNG, a PDF and an SVG page.
struct CaptionBlock {
    QFont font;
    QStringList lines;
    qreal margin = 8;
    qreal line_height = 0;
    qreal ascent = 0;
    int height() const { return int(std::ceil(2 * margin + line_height * qreal(lines.size()))); }
};

// Pieces joined by ", " and filled into lines greedily; a piece is never split across lines (a
// key stays with its value) unless it is wider than a whole line, which then breaks between words.
CaptionBlock lay_out_caption(const FigureCaption& caption, int width) {
    CaptionBlock block;
    block.font = QFont(QApplication::font().family());
    block.font.setPixelSize(12);
    const QFontMetricsF metrics(block.font);
    block.line_height = metrics.lineSpacing();
    block.ascent = metrics.ascent();
    // A little to spare: the page's device may set the glyphs a shade wider than the screen measures.
    const qreal room = 0.97 * (width - 2 * block.margin);

    auto fill = [&](const QStringList& pieces) {
        // A piece keeps the comma that follows it, so pieces and words alike are joined by a blank.
        QStringList tokens;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QString piece = pieces[i] + (i + 1 < pieces.size() ? "," : "");
            if (metrics.horizontalAdvance(piece) > room) tokens << piece.split(' ', Qt::SkipEmptyParts);
            else tokens << piece;
        }
        QString line;
        for (const QString& token : tokens) {
            const QString candidate = line.isEmpty() ? token : line + ' ' + token;
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > room) {
                block.lines << line;
                line = token;
            } else {
                line = candidate;
            }
        }
        if (!line.isEmpty()) block.lines << line;
    };
    QStringList inputs;
    for (const std::string& input : caption.inputs) inputs << QString::fromStdString(input);
    if (!inputs.isEmpty()) inputs.first().prepend("Wing: ");
    fill(inputs);
    fill(QString::fromStdString(caption.divergence).split(", "));
    return block;
}

void draw_caption(QPainter& painter, const CaptionBlock& block, int top) {
    painter.save();
    painter.setFont(block.font);
    painter.setPen(Qt::black);
    qreal baseline = top + block.margin + block.ascent;
    for (const QString& line : block.lines) {
        painter.drawText(QPointF(block.margin, baseline), line);
        baseline += block.line_height;
    }
    painter.restore();
}

// The PDF's own description of itself, for search tools and document managers: its title, the
// caption as its description (subject) and the wing's numbers as keywords.
QByteArray xmp_metadata(const QString& title, const QString& subject, const QStringList& keywords) {
    auto esc = [](const QString& text) { return text.toHtmlEscaped(); };
    QString bag;
    for (const QString& keyword : keywords) bag += "<rdf:li>" + esc(keyword) + "</rdf:li>";
    const QString xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "<dc:format>application/pdf</dc:format>\n"
        "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + esc(title) + "</rdf:li></rdf:Alt></dc:title>\n"
        "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + esc(subject) +
        "</rdf:li></rdf:Alt></dc:description>\n"
        "<dc:subject><rdf:Bag>" + bag + "</rdf:Bag></dc:subject>\n"
        "<pdf:Keywords>" + esc(keywords.join("; ")) + "</pdf:Keywords>\n"
        "<pdf:Producer>3D Wing Divergence</pdf:Producer>\n"
        "<xmp:CreatorTool>3D Wing Divergence</xmp:CreatorTool>\n"
        "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return xmp.toUtf8();
}

} // namespace

std::optional<std::string> GalerkinApp::save_plots(const QString& path) const {
    const std::string name = path.toStdString();
    if (!save_plots_->isEnabled() || !drawn_) return "There are no plots to save: press Calculate first.";
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "png" && suffix != "pdf" && suffix != "svg")
        return "Cannot save '" + name + "': the name must end in .png, .pdf or .svg.";
    try {
        // The target is checked before anything is drawn; the file it names is replaced only by a
        // complete drawing, so a failure leaves an older file whole.
        FileWriter file(name);
        // The plotting library writes to a file name: draw into a scratch folder of our own, then
        // hand the bytes to the writer, which puts them in place in one step.
        const QTemporaryDir scratch;
        if (!scratch.isValid()) return "Could not write '" + name + "': " + scratch.errorString().toStdString();
        const QString drawn = scratch.filePath("plots." + suffix);
        // The page: the grid as it is on screen, at the size the user sees it, and below it the
        // caption of the form it was drawn from (not the form as it may have been edited since).
        const FigureCaption caption = figure_caption(drawn_->params);
        const int width = fig->width(), height = fig->height();
        const CaptionBlock block = lay_out_caption(caption, width);
        const QSize page(width, height + block.height());
        const QString title = grid_->figure_title() + " (" + QString::fromStdString(caption.short_divergence) + ")";
        const QString caption_lines = QString::fromStdString(caption_text(caption));
        auto draw_page = [&](QCPPainter& painter) {
            fig->toPainter(&painter, width, height);
            painter.fillRect(QRect(0, height, width, page.height() - height), kPaneColour);
            draw_caption(painter, block, height);
        };
        bool saved = false;
        if (suffix == "png") {
            QImage image(page, QImage::Format_ARGB32);
            image.fill(kPaneColour);
            QCPPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            draw_page(painter);
            painter.end();
            image.setText("Title", title);
            image.setText("Description", caption_lines);
            image.setText("Software", "3D Wing Divergence");
            saved = image.save(drawn, "PNG");
        } else if (suffix == "pdf") {
            const SearchableThetaLabels searchable(fig); // θ stays findable in the file's text
            QPdfWriter writer(drawn);
            writer.setCreator("3D Wing Divergence");
            writer.setTitle(title);
            QStringList keywords{"3D Wing Divergence", QString::fromStdString(caption.short_divergence)};
            for (const std::string& input : caption.inputs) keywords << QString::fromStdString(input);
            writer.setDocumentXmpMetadata(xmp_metadata(title, caption_lines, keywords));
            // One page the size of the drawing, one point per pixel at the screen's density, as the
            // plotting library's own PDF export lays it out.
            writer.setResolution(fig->logicalDpiX());
            writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            QCPPainter painter;
            if (painter.begin(&writer)) {
                painter.setMode(QCPPainter::pmVectorized);
                painter.setMode(QCPPainter::pmNoCaching);
                painter.setWindow(QRect(QPoint(0, 0), page));
                draw_page(painter);
                saved = painter.end();
            }
        } else {
            QSvgGenerator svg;
            svg.setFileName(drawn);
            svg.setSize(page);
            svg.setViewBox(QRect(QPoint(0, 0), page));
            svg.setTitle(title);
            svg.setDescription(caption_lines);
            QCPPainter painter;
            if (painter.begin(&svg)) {
                draw_page(painter);
                saved = painter.end();
            }
        }
        QFile result(drawn);
        if (!saved || !result.open(QIODevice::ReadOnly) || result.size() == 0) return "Could not write '" + name + "'.";
        const QByteArray bytes = result.readAll();
        file.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        file.commit();
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

void GalerkinApp::show_about() {
    QMessageBox::about(this, "About 3D Wing Divergence", QString::fromStdString(about_text()));
}

// ---- Wing files -------------------------------------------------------------------------------

namespace {

const QString kWingFilter = "Wing files (*.wing);;All files (*)";

std::string file_name(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

} // namespace

void GalerkinApp::build_file_actions(QMenu* file) {
    QAction* new_action = file->addAction("New");
    new_action->setObjectName("new_wing");
    new_action->setShortcut(QKeySequence::New);
    connect(new_action, &QAction::triggered, this, guarded("New", [this] { new_wing(); }));
    QAction* open = file->addAction("Open…");
    open->setObjectName("open_wing");
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, guarded("Open", [this] { open_wing_as(); }));
    QAction* save = file->addAction("Save");
    save->setObjectName("save_wing");
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, guarded("Save", [this] { save_wing(); }));
    QAction* save_as = file->addAction("Save As…");
    save_as->setObjectName("save_wing_as");
    save_as->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(save_as, &QAction::triggered, this, guarded("Save As", [this] { save_wing_as(); }));
    file->addSeparator();
}

void GalerkinApp::build_edit_menu() {
    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* copy = edit->addAction("Copy as command line");
    copy->setObjectName("copy_command_line");
    connect(copy, &QAction::triggered, this, guarded("Copy as command line", [this] { copy_command_line(); }));
}

// The permanent right-hand part of the status bar: empty until the form is opened from or saved to
// a file. Every edit of a field marks the file modified; replacing the texts as a whole does not.
void GalerkinApp::build_file_label() {
    file_label_ = new QLabel;
    file_label_->setObjectName("wing_file");
    file_label_->setTextFormat(Qt::PlainText);
    file_label_->setAccessibleName("Wing file");
    file_label_->hide();
    statusBar()->addPermanentWidget(file_label_);
    for (const auto& [key, field] : entries) {
        field->installEventFilter(this); // a wing file dropped on a field opens it too
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (setting_texts_ || wing_modified() || wing_path_.isEmpty()) return;
            set_modified(true);
        });
    }
}

void GalerkinApp::update_file_label() {
    if (wing_path_.isEmpty()) {
        file_label_->clear();
        file_label_->setToolTip({});
        file_label_->setAccessibleDescription({});
        file_label_->setAccessibleName("Wing file");
        file_label_->hide();
        return;
    }
    const QString name = QFileInfo(wing_path_).fileName();
    file_label_->setText(wing_modified() ? name + " — modified" : name);
    file_label_->setAccessibleName(file_label_->text());
    file_label_->setToolTip(wing_path_);
    file_label_->setAccessibleDescription(wing_path_);
    file_label_->show();
}

void GalerkinApp::set_wing_file(const QString& path) {
    wing_path_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    set_modified(false);
}

// The window's own modified flag holds the state, as for any document window. The title stays the
// program's name alone: it has no "[*]" placeholder, so the flag is set as an attribute (which is all
// isWindowModified reads) rather than through setWindowModified, which would then warn on every
// platform that marks titles itself. The status bar's file label shows the state instead.
void GalerkinApp::set_modified(bool modified) {
    setAttribute(Qt::WA_WindowModified, modified);
    update_file_label();
}

bool GalerkinApp::maybe_save() {
    if (!wing_modified()) return true;
    const QString name = QFileInfo(wing_path_).fileName();
    const auto answer = QMessageBox::warning(this, "Unsaved changes", QString("Save changes to %1?").arg(name),
                                             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                             QMessageBox::Save);
    switch (answer) {
    case QMessageBox::Save:
        if (const auto refusal = save_wing_file(wing_path_)) {
            QMessageBox::critical(this, "Input error", QString::fromStdString(*refusal));
            return false;
        }
        return true;
    case QMessageBox::Discard:
        return true;
    default: // Cancel, or the box closed by Escape or its frame
        return false;
    }
}

void GalerkinApp::closeEvent(QCloseEvent* event) {
    if (maybe_save()) event->accept();
    else event->ignore();
}

// All thirteen texts are in place before anyone hears of a change: a window that follows the form
// reads it whole when told, and never sees old and new texts mixed.
void GalerkinApp::set_texts(const FormTexts& texts) {
    std::vector<QLineEdit*> changed;
    setting_texts_ = true;
    for (std::size_t i = 0; i < kParamCount; ++i) {
        QLineEdit* field = entries[i].second;
        const QString text = QString::fromStdString(texts[i]);
        if (field->text() == text) continue;
        const QSignalBlocker quiet(field);
        field->setText(text);
        field->setCursorPosition(0);
        changed.push_back(field);
    }
    for (QLineEdit* field : changed) emit field->textChanged(field->text());
    setting_texts_ = false;
}

void GalerkinApp::new_wing() {
    if (!maybe_save()) return;
    set_texts(initial_texts());
    set_wing_file({});
    show_status("New wing: the initial values");
}

std::optional<std::string> GalerkinApp::load_wing_file(const QString& path) {
    WingTexts texts;
    try {
        texts = read_wing_file(path.toStdString());
    } catch (const WingFileError& e) {
        return std::string(e.what());
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    set_texts(texts);
    set_wing_file(path);
    show_status(fmt::format("Opened {}", file_name(path)));
    return std::nullopt;
}

bool GalerkinApp::open_wing(const QString& path) {
    const auto refusal = load_wing_file(path);
    if (refusal) QMessageBox::critical(this, "Input error", QString::fromStdString(*refusal));
    return !refusal;
}

void GalerkinApp::open_wing_as() {
    if (!maybe_save()) return;
    const QString dir = wing_path_.isEmpty() ? QString() : QFileInfo(wing_path_).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, "Open wing file", dir, kWingFilter);
    if (!path.isEmpty()) open_wing(path);
}

// The file holds every text as typed, so only a form that reads as a whole is saved: a file that
// the program itself would refuse to open is never written.
std::optional<std::string> GalerkinApp::save_wing_file(const QString& path) {
    const FormTexts texts = form_texts();
    const auto form = read_params(texts);
    if (const auto* failure = std::get_if<ReadFailure>(&form)) {
        const std::string_view label = failure->param ? param_row(*failure->param).label : std::string_view("?");
        return fmt::format("Cannot save '{}': {}: {}", file_name(path), label, failure->description);
    }
    try {
        write_wing_file(path.toStdString(), texts);
    } catch (const FileError& e) {
        return std::string(e.what());
    }
    set_wing_file(path);
    show_status(fmt::format("Saved {}", file_name(path)));
    return std::nullopt;
}

void GalerkinApp::save_wing() {
    if (wing_path_.isEmpty()) {
        save_wing_as();
        return;
    }
    if (const auto refusal = save_wing_file(wing_path_))
        QMessageBox::critical(this, "Input error", QString::fromStdString(*refusal));
}

void GalerkinApp::save_wing_as() {
    QString filter;
    const QString start = wing_path_.isEmpty() ? QString("wing.wing") : wing_path_;
    QString path = QFileDialog::getSaveFileName(this, "Save wing file", start, kWingFilter, &filter);
    if (path.isEmpty()) return;
    // A name typed without a suffix takes the wing file's, unless every file was asked for.
    if (QFileInfo(path).suffix().isEmpty() && !filter.startsWith("All")) path += ".wing";
    if (const auto refusal = save_wing_file(path))
        QMessageBox::critical(this, "Input error", QString::fromStdString(*refusal));
}

void GalerkinApp::copy_command_line() {
    const std::string command = divergence_command(form_texts());
    QGuiApplication::clipboard()->setText(QString::fromStdString(command));
    show_status(fmt::format("Copied: {}", command));
}

// A drop that carries a local file named *.wing; the first such file is the one opened.
bool GalerkinApp::is_wing_drop(const QDropEvent& event, QString* path) const {
    const QMimeData* data = event.mimeData();
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString local = url.toLocalFile();
        if (QFileInfo(local).suffix().compare("wing", Qt::CaseInsensitive) != 0) continue;
        if (path) *path = local;
        return true;
    }
    return false;
}

void GalerkinApp::dragEnterEvent(QDragEnterEvent* event) {
    if (is_wing_drop(*event, nullptr)) event->acceptProposedAction();
    else QMainWindow::dragEnterEvent(event);
}

void GalerkinApp::dragMoveEvent(QDragMoveEvent* event) {
    if (is_wing_drop(*event, nullptr)) event->acceptProposedAction();
    else QMainWindow::dragMoveEvent(event);
}

void GalerkinApp::dropEvent(QDropEvent* event) {
    QString path;
    if (!is_wing_drop(*event, &path)) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over, so the box of a refusal does not hold the dragging program.
    QTimer::singleShot(0, this, guarded("a dropped wing file", [this, path] {
        if (maybe_save()) open_wing(path);
    }));
}

// A field would take a dropped file's name as text: a wing file is the window's to open instead.
bool GalerkinApp::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
        if (is_wing_drop(*static_cast<QDropEvent*>(event), nullptr)) {
            dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            return true;
        }
        break;
    case QEvent::DragMove:
        if (is_wing_drop(*static_cast<QDropEvent*>(event), nullptr)) {
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            return true;
        }
        break;
    case QEvent::Drop:
        if (is_wing_drop(*static_cast<QDropEvent*>(event), nullptr)) {
            dropEvent(static_cast<QDropEvent*>(event));
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace wing
