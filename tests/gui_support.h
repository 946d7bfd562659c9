#pragma once
// Helpers for GUI tests: answering modal message boxes, capturing standard streams, resources.

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace wing::test {

// Dismisses every modal message box as soon as it shows, remembering its title and text.
class BoxWatcher {
public:
    struct Box {
        QString title, text;
        QMessageBox::Icon icon;
    };
    BoxWatcher() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back({box->windowTitle(), box->text(), box->icon()});
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    std::vector<Box> boxes;

private:
    QTimer timer_;
};

// Captures what is written to a standard stream while it lives.
class StreamCapture {
public:
    explicit StreamCapture(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(buffer_.rdbuf())) {}
    ~StreamCapture() { stream_.rdbuf(old_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream buffer_;
    std::streambuf* old_;
};

// Makes Qt's German locale the default for as long as it lives. Qt carries its own locale data, so
// it exists on every machine; a test still checks writes_decimal_comma() before relying on it.
class GermanDefaultLocale {
public:
    GermanDefaultLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanDefaultLocale() { QLocale::setDefault(saved_); }
    GermanDefaultLocale(const GermanDefaultLocale&) = delete;
    GermanDefaultLocale& operator=(const GermanDefaultLocale&) = delete;
    bool writes_decimal_comma() const { return QLocale().toString(2.5) == QLatin1String("2,5"); }

private:
    QLocale saved_;
};

inline std::filesystem::path source_resources() { return WING_RESOURCES_DIR; }

// Puts the shipped logo (or removes any) in the working directory, where the program looks for it.
inline void provide_logo(bool present) {
    namespace fs = std::filesystem;
    fs::remove("logo.png");
    if (present) fs::copy_file(source_resources() / "logo.png", "logo.png");
}

} // namespace wing::test
