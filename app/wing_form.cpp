/*
 * Builds one label and entry field per form parameter and keeps them beside a copy of the full
 * model's texts, so texts() and read() give the whole model with the fields' texts laid over its
 * first kFormParamCount slots. Each field's textChanged is forwarded to changed(), so edits and
 * set_texts reach listeners the same way. set_texts writes everything with signals blocked and
 * replacing_ raised, then re-emits the changes.
 */
#include "app/wing_form.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/window_style.h"

namespace wing {

// Each label names its field, for the keyboard (buddy) and for screen readers (accessible name).
WingForm::WingForm(const QFont& font, QObject* parent)
    : QObject(parent), model_texts_(initial_texts()), field_width_(field_width(QFontMetrics(font))) {
    // Index i must match the same slot in kWingParams and FormTexts, since texts() and set_texts
    // address entries_ by that i.
    for (std::size_t i = 0; i < kFormParamCount; ++i) {
        const ParamRow& param = kWingParams[i];
        auto* label = new QLabel(qstring(param.label));
        label->setContentsMargins(4, 4, 4, 4);
        auto* field = new QLineEdit(qstring(param.initial));
        field->setObjectName(qstring(param.key));
        field->setFixedWidth(field_width_);
        field->setAccessibleName(label->text());
        label->setBuddy(field);
        connect(field, &QLineEdit::textChanged, this, &WingForm::changed);
        labels_.push_back(label);
        entries_.emplace_back(std::string(param.key), field);
    }
}

void WingForm::place(QGridLayout* grid, int first_row) {
    // The field width plus the 4-pixel margin on each side.
    grid->setColumnMinimumWidth(1, field_width_ + 4 + 4);
    for (std::size_t i = 0; i < kFormParamCount; ++i) {
        const int row = first_row + int(i);
        QLineEdit* field = entries_[i].second;
        grid->addWidget(labels_[i], row, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, row, 1, Qt::AlignCenter);
        grid->setRowMinimumHeight(row, field->sizeHint().height() + 4 + 4);
    }
}

QLineEdit* WingForm::entry(std::string_view key) const {
    // A linear search; an unknown key gives nullptr, which callers must check.
    for (const auto& [k, field] : entries_)
        if (k == key) return field;
    return nullptr;
}

FormTexts WingForm::texts() const {
    FormTexts texts = model_texts_;
    // Slots from kFormParamCount on keep the model's texts, so a key without a field still reads
    // and saves.
    for (std::size_t i = 0; i < kFormParamCount; ++i) texts[i] = entries_[i].second->text().toStdString();
    return texts;
}

std::variant<WingParams, ReadFailure> WingForm::read() const { return read_params(texts()); }

void WingForm::set_texts(const FormTexts& texts) {
    std::vector<QLineEdit*> changed;
    replacing_ = true;
    // The full model's keys first, so that a window told of an entry's change reads them new too.
    bool model_changed = false;
    for (const Param p : kModelParams) {
        const std::size_t i = std::size_t(p);
        model_changed = model_changed || model_texts_[i] != texts[i];
        model_texts_[i] = texts[i];
    }
    for (std::size_t i = 0; i < kFormParamCount; ++i) {
        QLineEdit* field = entries_[i].second;
        const QString text = QString::fromStdString(texts[i]);
        // Unchanged fields are skipped, keeping their cursor and staying silent.
        if (field->text() == text) continue;
        const QSignalBlocker quiet(field);
        field->setText(text);
        field->setCursorPosition(0);
        changed.push_back(field);
    }
    // Emitting only after the loop means every field already holds its new text when a listener
    // reacts.
    for (QLineEdit* field : changed) emit field->textChanged(field->text());
    // When only model keys differ, one changed() still tells listeners.
    if (model_changed && changed.empty()) emit this->changed();
    replacing_ = false;
}

void WingForm::set_model_text(Param p, const std::string& text) {
    std::string& held = model_texts_[std::size_t(p)];
    // Equal text returns without emitting, so repeated sets cause no extra changed().
    if (held == text) return;
    held = text;
    emit changed();
}

} // namespace wing
