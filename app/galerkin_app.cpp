#include "app/galerkin_app.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <iostream>
#include <qcustomplot.h>

#include "app/figure_export.h"
#include "app/plot_grid.h"
#include "app/window_style.h"
#include "app/wing_document.h"
#include "core/command_line.hpp"
#include "core/drawn_wing.hpp"
#include "core/resources.hpp"
#include "core/text_format.hpp"
#include "core/version.hpp"
#include "core/wing_cautions.hpp"
#include "detail/logo_popup.h"
#include "detail/pop_out_window.h"
#include "divergence/divergence_analysis_window.h"
#include "divergence/design_map_window.h"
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

} // namespace

std::string about_text() {
    return fmt::format("3D Wing Divergence\n"
                       "Version {}\n"
                       "Licence: MIT\n"
                       "Static twist of a tapered cantilevered wing in torsion by a two-term Galerkin method "
                       "with exact integrals; divergence speed by a stepped sweep and by a converged Ritz series.",
                       kVersion);
}

GalerkinApp::GalerkinApp() : form_(new WingForm(font(), this)), entries(form_->entries()) {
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

    document_ = new WingDocument(this, form_);
    connect(document_, &WingDocument::status, this, [this](const std::string& text) { show_status(text); });
    build_menus();
    build_status_bar();
    set_tab_order();
    setAcceptDrops(true); // a wing file dropped on the window opens it (the document takes it)

    QTimer::singleShot(0, this, guarded("the plotting warm-up", &PlotGrid::warm_up));
}

GalerkinApp::~GalerkinApp() = default;

// ---- the window's outline -----------------------------------------------------------------------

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
    form_grid_ = new QGridLayout;
    form_grid_->setHorizontalSpacing(0);
    form_grid_->setVerticalSpacing(0);
    outer->addLayout(form_grid_);
    outer->addStretch(1); // the content sits at the top of the column

    auto* title = new QLabel("3D Wing");
    title->setFont(arial(16, true));
    title->setContentsMargins(0, 5, 0, 5);
    form_grid_->addWidget(title, 0, 0, 1, 2, Qt::AlignHCenter);

    load_logo();
    form_->place(form_grid_, start_row_);

    auto* control = new QLabel("Control");
    control->setFont(arial(12, true));
    control->setContentsMargins(0, 10, 0, 2);
    // Below the parameters: one row for the heading, one for the buttons.
    const int below_form = start_row_ + int(kFormParamCount);
    form_grid_->addWidget(control, below_form, 0, 1, 2, Qt::AlignHCenter);

    form_grid_->addWidget(build_buttons(), below_form + 1, 0, 1, 2, Qt::AlignHCenter);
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
    form_grid_->addWidget(logo_lbl_, 1, 0, 1, 2, Qt::AlignCenter);
    form_grid_->setRowMinimumHeight(1, kThumbHeight + 5 + 5);
    start_row_ = 2;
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

// The pane holds the introduction, read once here, the busy banner and the figure; the window
// knows them by the names it has always given them.
PlotPane* GalerkinApp::build_right_pane() {
    intro_text = read_intro(std::cerr);
    pane_ = new PlotPane(intro_text);
    intro_view = pane_->intro_view();
    calc_label = pane_->banner();
    fig = pane_->figure();
    export_ = std::make_unique<FigureExport>(fig, pane_->grid());
    return pane_;
}

void GalerkinApp::build_menus() {
    QMenu* file = menuBar()->addMenu("&File");
    document_->add_file_actions(file);
    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* copy = edit->addAction("Copy as command line");
    copy->setObjectName("copy_command_line");
    connect(copy, &QAction::triggered, this, guarded("Copy as command line", [this] { copy_command_line(); }));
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
    QAction* design_map = analysis->addAction("Design map…");
    design_map->setObjectName("design_map");
    design_map->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(design_map, &QAction::triggered, this, guarded("Design map", [this] { open_design_map(); }));

    QMenu* help = menuBar()->addMenu("&Help");
    QAction* about = help->addAction("About 3D Wing Divergence");
    about->setObjectName("about");
    connect(about, &QAction::triggered, this, guarded("About", [this] { show_about(); }));
}

// From the left: the stale mark, the status of the last Calculate, and, at the right, the document's
// file name.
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
    connect(form_, &WingForm::changed, this, guarded("the stale mark", [this] { update_stale_mark(); }));

    status_ = new QLabel;
    status_->setObjectName("status");
    // A label with an accessible name shows a screen reader only that name: the name is the text.
    status_->setAccessibleName("Status");
    status_->setTextFormat(Qt::PlainText);
    // A permanent part of the bar: a menu's hints, shown while the pointer is on a menu item, do
    // not wipe it.
    statusBar()->addWidget(status_, 1);
    // A wing with full-model keys (from its file) is drawn here as the form's straight wing: say so.
    model_note_ = new QLabel;
    model_note_->setObjectName("model_note");
    model_note_->setTextFormat(Qt::PlainText);
    model_note_->hide();
    statusBar()->addPermanentWidget(model_note_);
    connect(form_, &WingForm::changed, this, guarded("the model note", [this] { update_model_note(); }));
    statusBar()->addPermanentWidget(document_->file_label());
}

void GalerkinApp::update_model_note() {
    const auto note = straight_wing_note(form_texts());
    model_note_->setVisible(note.has_value());
    model_note_->setText(note ? QString::fromStdString(*note) : QString());
    model_note_->setAccessibleName(note ? model_note_->text() : QString("Model note"));
    model_note_->setToolTip(model_note_->text());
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

// ---- the status bar -----------------------------------------------------------------------------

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

// ---- the form -----------------------------------------------------------------------------------

QLineEdit* GalerkinApp::entry(std::string_view key) const { return form_->entry(key); }

QLabel* GalerkinApp::logo_label() const { return logo_lbl_; }

FormTexts GalerkinApp::form_texts() const { return form_->texts(); }

std::variant<WingParams, ReadFailure> GalerkinApp::read_form() const { return form_->read(); }

void GalerkinApp::copy_command_line() {
    const std::string command = divergence_command(form_texts());
    QGuiApplication::clipboard()->setText(QString::fromStdString(command));
    show_status(fmt::format("Copied: {}", command));
}

// ---- the right-hand pane ------------------------------------------------------------------------

void GalerkinApp::show_graph_area() {
    if (first_calc_done) return;
    first_calc_done = true;
    pane_->show_figure();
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
    pane_->show_intro(intro_text);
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
    pane_->cover();
    drawn_.reset(); // the old grid leaves the screen
    update_stale_mark();

    axes_data = pane_->draw(series);
    if (series.stop) {
        // The banner stays over the pane; "Help" or the next accepted Calculate clears it.
        std::cerr << "Calculate stopped: " << series.stop->why << std::endl;
        show_status(fmt::format("Stopped at {}: {}", speed_text(series.stop->v), series.stop->why));
        return;
    }
    pane_->grid().hide_cells_from(series.count);
    connect_click_hook();
    pane_->grid().set_figure_title(QString::fromStdString(fmt::format("Galerkin FEM – {} speeds", series.count)));

    pane_->uncover();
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

// ---- the mouse-press hook -----------------------------------------------------------------------

void GalerkinApp::connect_click_hook() {
    disconnect_click_hook();
    const auto hook = guarded("a press on the plots", [this](QMouseEvent* event) { on_graph_click(event); });
    click_cid = PressHookConnections{connect(fig, &QCustomPlot::mousePress, this, hook),
                                     connect(fig, &QCustomPlot::mouseDoubleClick, this, hook)};
}

void GalerkinApp::disconnect_click_hook() {
    if (!click_cid) return;
    disconnect(click_cid->press);
    disconnect(click_cid->double_click);
    click_cid.reset();
}

void GalerkinApp::on_graph_click(QMouseEvent* event) {
    QCPAxisRect* cell = pane_->cell_at(event->position());
    if (!cell) return;
    for (const AxesRecord& record : axes_data) {
        if (record.ax == cell) {
            auto* popout = new PopOutWindow(this, record.twist, record.v, to_qcolor(record.colour));
            popout->show();
            return;
        }
    }
}

// ---- other windows ------------------------------------------------------------------------------

void GalerkinApp::open_logo_popup() {
    auto* popup = new LogoPopup(this, logo_path_);
    popup->show();
}

void GalerkinApp::open_divergence_window() {
    auto* window = new DivergenceWindow(this, [this] { return form_texts(); });
    window->show();
}

void GalerkinApp::open_divergence_analysis() {
    // The window's "Aerodynamics" control sets the wing's key in the form, so that a Save keeps it.
    auto* window = new DivergenceAnalysisWindow(this, [this] { return form_texts(); },
                                                [this](Param p, const std::string& text) { form_->set_model_text(p, text); });
    // The analysis follows the form as it is typed; the connection goes with the window.
    connect(form_, &WingForm::changed, window, guarded("Divergence analysis", [window] { window->refresh(); }));
    window->show();
}

void GalerkinApp::open_design_map() {
    // A click on the map types into the entries as the user would: the document is modified and
    // every window that follows the form hears of each entry.
    auto* window = new DesignMapWindow(this, [this] { return form_texts(); },
                                       [this](const DesignMapWindow::InputTexts& inputs) {
                                           for (const auto& [param, text] : inputs)
                                               entry(param_row(param).key)->setText(QString::fromStdString(text));
                                       });
    connect(form_, &WingForm::changed, window, guarded("Design map", [window] { window->refresh(); }));
    window->show();
}

void GalerkinApp::show_about() {
    QMessageBox::about(this, "About 3D Wing Divergence", QString::fromStdString(about_text()));
}

// ---- saving the grid ----------------------------------------------------------------------------

void GalerkinApp::save_plots_as() {
    const QString path = FigureExport::ask_path(this);
    if (path.isEmpty()) return;
    if (const auto failure = save_plots(path))
        QMessageBox::critical(this, "Export error", QString::fromStdString(*failure));
}

std::optional<std::string> GalerkinApp::save_plots(const QString& path) const {
    if (!save_plots_->isEnabled() || !drawn_) return "There are no plots to save: press Calculate first.";
    return export_->save(path, drawn_->params);
}

// ---- the wing file ------------------------------------------------------------------------------

void GalerkinApp::closeEvent(QCloseEvent* event) {
    if (document_->maybe_save()) event->accept();
    else event->ignore();
}

void GalerkinApp::new_wing() { document_->new_wing(); }
void GalerkinApp::open_wing_as() { document_->open_as(); }
bool GalerkinApp::maybe_save() { return document_->maybe_save(); }
void GalerkinApp::save_wing() { document_->save(); }
void GalerkinApp::save_wing_as() { document_->save_as(); }
bool GalerkinApp::open_wing(const QString& path) { return document_->open(path); }
std::optional<std::string> GalerkinApp::load_wing_file(const QString& path) { return document_->load(path); }
std::optional<std::string> GalerkinApp::save_wing_file(const QString& path) { return document_->save_to(path); }
QString GalerkinApp::wing_file_path() const { return document_->current_file(); }
bool GalerkinApp::wing_modified() const { return document_->is_modified(); }

} // namespace wing
