#pragma once
// TFprint_preview: shows the A4 weighing document as a picture of the page
// and prints it (one page, or the same page as two print jobs).

#include "print/a4_document.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tx {

struct AppContext;

// How a toggle starts when the dialog opens: 1 down, 2 up, anything else as
// it was left last time.
bool toggle_default(int setting, bool last_state);

// Print job names, cut to the lengths the spooler shows.
QString single_job_name(const QString& weight_doc);
QString double_job_name(int copy, const QString& weight_doc); // copy 1 or 2

class TFprint_preview : public QDialog {
    Q_OBJECT
public:
    explicit TFprint_preview(AppContext& ctx, QWidget* parent = nullptr);

    // Prepares the dialog for a document; `from_storing` shows "Zatwierdź bez
    // druk.". Applies the toggle defaults and draws the preview.
    void open_for(const A4Document& doc, bool from_storing);
    // Whether the last showing printed the document.
    bool printed() const { return printed_; }
    // Told the printer chosen in the printer setup (the main window shows it).
    std::function<void(const QString&)> on_printer_chosen;

    A4Options options() const;
    // The document the dialog shows and prints.
    const A4Document& document() const { return doc_; }
    QSize picture_size() const;
    // Whether the page holds its documents without overlapping the footers.
    bool fits_on_page() const;
    // Prints the page as one job, or as two jobs of the same page; shows the
    // error and returns false when the printer cannot be used or the two
    // copies do not fit on the page.
    bool print_jobs(int jobs);

    QToolButton* SBprint_prices = nullptr;
    QToolButton* SBprint_wheels = nullptr;
    QToolButton* SBprint_2in1 = nullptr;
    QPushButton* BBzoom_in = nullptr;
    QPushButton* BBzoom_out = nullptr;
    QPushButton* BBprinter_setup = nullptr;
    QPushButton* BBprint1 = nullptr;
    QPushButton* BBprint2 = nullptr;
    QPushButton* BBok = nullptr;
    QPushButton* BBback = nullptr;
    QLabel* Ipreview = nullptr;

public slots:
    void on_zoom_in();
    void on_zoom_out();
    void on_printer_setup();
    void on_print1();
    void on_print2();
    void on_ok();
    void redraw();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The picture as high as the dialog minus the tool row, A4-proportioned.
    void fit_picture();
    QString target_printer() const;
    bool print_one(const QString& job_name);

    AppContext& ctx_;
    A4Document doc_;
    QScrollArea* scroll_ = nullptr;
    QSize picture_;
    bool printed_ = false;
};

} // namespace tx
