#pragma once
// The form of the main window: the thirteen wing parameters, one row each in table order, a label
// and its entry field. It reads as the core's table says (read_params), and its texts are replaced
// as a whole when a wing file is opened.

#include <QObject>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/wing_params.hpp"

class QFont;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace wing {

class WingForm : public QObject {
    Q_OBJECT
public:
    using Entries = std::vector<std::pair<std::string, QLineEdit*>>; // key → entry field, table order

    // Creates the labels and fields at their initial texts, each field twelve characters of `font`
    // wide; they join a window when placed.
    WingForm(const QFont& font, QObject* parent);

    // Puts the rows into `grid` from row `first_row` on: the label right-aligned in column 0, the
    // field centred in column 1, both with 4 pixels on every side.
    void place(QGridLayout* grid, int first_row);

    const Entries& entries() const { return entries_; }
    QLineEdit* entry(std::string_view key) const;
    // The texts as typed (UTF-8), in table order, and the same read as numbers, or the first
    // unreadable text and its key.
    FormTexts texts() const;
    std::variant<WingParams, ReadFailure> read() const;

    // Replaces the texts as a whole, the entries' and the full model's: all are in place before anyone hears of a change, so a
    // window that follows the form reads it whole when told, and never sees old and new texts mixed.
    void set_texts(const FormTexts& texts);
    // Sets one key of the full model (not an entry: e.g. `aero`, from the analysis window's control) as
    // an edit would: changed() follows when the text differs, and a Save writes it.
    void set_model_text(Param p, const std::string& text);
    // Whether the texts are being replaced as a whole, rather than edited.
    bool replacing() const { return replacing_; }

signals:
    // A field's text changed, once per field: by an edit, or by set_texts.
    void changed();

private:
    Entries entries_;
    FormTexts model_texts_; // the keys of the full model (from a wing file), kept beside the entries
    int field_width_; // pixels
    std::vector<QLabel*> labels_;
    bool replacing_ = false;
};

} // namespace wing
