// The translation files in the data folder as an installer uses them: the
// shipped English pair, a file with one message, none at all.

#include "app/main_window.h"
#include "app/startup.h"
#include "report/calendar_window.h"
#include "core/data_file.h"
#include "core/message_defaults.h"
#include "print/a4_document.h"
#include "print/draw_sink.h"
#include "report/report_window.h"
#include "support/workspace.h"
#include "ui/input_box.h"
#include "ui/translation.h"
#include "weighing/weighing_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QGroupBox>
#include <QTabWidget>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Readable failure output for texts.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Prints each entry on its own indented line, so a mismatch between two key lists shows up entry
// by entry instead of as one long line.
static void PrintTo(const QStringList& l, std::ostream* os) {
    for (const QString& s : l)
        *os << "\n  " << s.toStdString();
}

namespace tx {
namespace {

// TARVOMEX_SOURCE_DIR must be defined when this file is compiled. The shipped files, the key list
// and the checker script are all read from under that folder, not from the workspace.
const QString source_dir = QStringLiteral(TARVOMEX_SOURCE_DIR);
const QString shipped_dir = source_dir + QStringLiteral("/data/translations/en/");
const QString key_list = source_dir + QStringLiteral("/data/translations/keys.txt");

// The old files are removed first because QFile::copy does not overwrite an existing file. If a
// copy fails, the ASSERT leaves only this helper, and the calling test goes on to its own
// expectations.
void install_english(const test::Workspace& w) {
    for (const QString& f : {w.ctx.data.tr_i, w.ctx.data.tr_m})
        QFile::remove(f);
    ASSERT_TRUE(QFile::copy(shipped_dir + QStringLiteral("tr_i_en.ini"), w.ctx.data.tr_i));
    ASSERT_TRUE(QFile::copy(shipped_dir + QStringLiteral("tr_m_en.ini"), w.ctx.data.tr_m));
}

// Reads the column title from the view's model, the same place the list header shows it from.
QString header(const QAbstractItemView* view, int column) {
    return view->model()->headerData(column, Qt::Horizontal).toString();
}

// The keys the program reads, in the key list's form: every window's
// registered keys and the message table's.
QStringList program_keys() {
    // Each interface key gets a "tr_i_en.ini\t" prefix and keeps the order known_keys gives. Only
    // the message entries are sorted, so the comparison with the key list depends on that order.
    // For example, section Freport and key M_FREPORT_REPORT_IS_EMPTY become
    // "tr_m_en.ini\tFreport\tM_FREPORT_REPORT_IS_EMPTY".
    QStringList keys;
    for (const QString& k : ui::InterfaceTexts::instance().known_keys())
        keys << QStringLiteral("tr_i_en.ini\t") + k;
    QStringList messages;
    for (const MessageDefault& m : message_defaults())
        messages << QStringLiteral("tr_m_en.ini\t%1\t%2")
                        .arg(QString::fromUtf8(m.section), QString::fromUtf8(m.key));
    messages.sort();
    return keys + messages;
}

// A missing key list yields an empty list, which fails the comparison instead of stopping the
// test. Empty lines are skipped, including the piece after the final newline, and so are the '#'
// header lines written below.
QStringList listed_keys() {
    QFile f(key_list);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (!line.isEmpty() && !line.startsWith(u'#'))
            keys << line;
    return keys;
}

// Runs the Python checker on one interface file and one message file against the key list, waiting
// up to 30 seconds. The tests read exit code 0 as complete and 1 as something missing or unknown.
// The checker's standard output is handed back for the failure message.
int run_checker(const QString& tr_i, const QString& tr_m, QString* output) {
    QProcess p;
    p.start(QStringLiteral("python3"), {source_dir + QStringLiteral("/tools/check_translation.py"),
                                        QStringLiteral("--keys"), key_list, tr_i, tr_m});
    p.waitForFinished(30000);
    *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

TEST(Translation, EveryWindowKeyHasItsControlAndTheKeyListIsTheProgramsOwn) {
    test::Workspace w;
    TForm1 form(w.ctx, {});
    // The input box is only built so that its keys are registered before they are collected.
    ui::TFinput input_box(&form); // built for each question; its keys live with it
    // Once the main window and the input box exist, no registered key may be left without its
    // control.
    EXPECT_EQ(ui::InterfaceTexts::instance().unresolved_keys(), QStringList());
    const QStringList keys = program_keys();
    // The usual 426 interface keys, and the program's own beside them.
    const QStringList own = ui::InterfaceTexts::instance().own_keys();
    EXPECT_GT(own.size(), 0);
    // The counts are fixed: 426 interface keys besides the program's own, and 208 messages. Adding
    // or removing a key changes them, and the key list has to be rewritten too.
    EXPECT_EQ(keys.filter(QStringLiteral("tr_i_en.ini\t")).size() - own.size(), 426);
    EXPECT_EQ(keys.filter(QStringLiteral("tr_m_en.ini\t")).size(), 208);
    // The list beside the shipped files is rewritten with
    // TARVOMEX_WRITE_TRANSLATION_KEYS=1 after a window gains or loses a key.
    if (qEnvironmentVariableIsSet("TARVOMEX_WRITE_TRANSLATION_KEYS")) {
        // In a rewriting run, the file is written before the comparison below, so that comparison
        // reads back what was just written and passes.
        QFile f(key_list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "# The keys the program reads from the translation files: file, section, key.\n"
            "# Written by the test Translation.EveryWindowKeyHasItsControlAndTheKeyListIsTheProgramsOwn.\n");
        // Entries are joined with newlines and end with one; listed_keys drops the empty piece
        // after it.
        f.write(keys.join(u'\n').toUtf8() + '\n');
    }
    EXPECT_EQ(listed_keys(), keys) << "run the test with TARVOMEX_WRITE_TRANSLATION_KEYS=1 to rewrite "
                                   << key_list.toStdString();
}

TEST(Translation, TheCheckerFindsTheShippedFilesCompleteAndNamesWhatIsMissingOrUnknown) {
    // The shipped pair, checked where it lies in the source tree, must come out complete.
    QString out;
    EXPECT_EQ(run_checker(shipped_dir + "tr_i_en.ini", shipped_dir + "tr_m_en.ini", &out), 0)
        << out.toStdString();

    test::Workspace w;
    install_english(w);
    QFile f(w.ctx.data.tr_m);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // The "=" makes only the key's own line change. The misspelled key is then unknown, and the
    // real one is missing.
    text.replace("M_FREPORT_REPORT_IS_EMPTY=", "M_FREPORT_REPORT_IS_EMTPY=");
    // The bytes are decoded as Windows-1250 and split on CRLF, so the rewritten file keeps the
    // encoding and line ends the shipped file has.
    ASSERT_TRUE(write_lines_atomic(w.ctx.data.tr_m, decode_1250(text).split(QStringLiteral("\r\n"))));
    EXPECT_EQ(run_checker(w.ctx.data.tr_i, w.ctx.data.tr_m, &out), 1);
    // The output must contain exactly these two lines, each starting with the file's path and
    // giving the section and key.
    EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts),
              QStringList({w.ctx.data.tr_m + ": missing [Freport] M_FREPORT_REPORT_IS_EMPTY",
                           w.ctx.data.tr_m + ": unknown [Freport] M_FREPORT_REPORT_IS_EMTPY"}));
}

TEST(Translation, WithoutFilesEverythingIsPolish) {
    // A fresh workspace has no translation files, so both the interface texts and the messages
    // come from the built-in Polish.
    test::Workspace w;
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    EXPECT_EQ(form.findChild<QPushButton*>("BBweight1")->text(), "Ważenie początkowe");
    EXPECT_EQ(form.panel_text(0), "Waga 1:");
    EXPECT_EQ(w.ctx.msg(u"M_FREPORT_REPORT_IS_EMPTY"), "Raport jest pusty!");
    EXPECT_EQ(form.findChild<TFwazenie*>()->windowTitle(), "Dokument ważenia");
}

TEST(Translation, OneTranslatedMessageLeavesTheOthersPolish) {
    test::Workspace w;
    // Only the message file exists, and it holds a single entry; no interface file is written.
    w.write_data("tr_m_en.ini", "[Freport]\nM_FREPORT_REPORT_IS_EMPTY=Report is empty!\n");
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* report = form.findChild<TFreport*>();
    QTest::mouseClick(report->findChild<QPushButton*>("BBreport_print"), Qt::LeftButton);
    // The empty report's print shows the one translated message. Another message from the same
    // section, and the window title from the interface table, stay Polish.
    EXPECT_EQ(w.dialogs.errors(), QStringList{"Report is empty!"});
    EXPECT_EQ(w.ctx.msg(u"M_FREPORT_NO_RESULTS"), "<brak ważeń>");
    EXPECT_EQ(report->windowTitle(), "Raport ważeń zakończonych");
}

TEST(Translation, TheShippedEnglishFilesTurnTheWindowsEnglish) {
    test::Workspace w;
    install_english(w);
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());

    EXPECT_EQ(form.findChild<QPushButton*>("BBweight1")->text(), "First weighing");
    EXPECT_EQ(header(form.findChild<QTreeWidget*>("LVsite"), 0), "Document no.");
    // Both vehicle lists take the same translated column title.
    EXPECT_EQ(header(form.findChild<QAbstractItemView*>("LVlast"), 0), "Document no.");
    EXPECT_EQ(form.panel_text(0), "Scale 1:");
    EXPECT_EQ(form.panel_text(8), "Operator:");
    EXPECT_EQ(form.findChild<QLabel*>("Lsite")->text(), "Vehicles on site:");
    // The program's own controls have their English too.
    EXPECT_EQ(form.findChild<QAbstractButton*>("SBautoadd_enabled")->text(), "Auto-capture");
    EXPECT_EQ(form.findChild<QAbstractButton*>("SBrefresh")->text(), "Refresh");
    EXPECT_EQ(form.findChild<QLabel*>("Lsymulacja")->text(), "SIMULATION");
    auto* params = form.findChild<QWidget*>("Fparams");
    ASSERT_NE(params, nullptr);
    auto* pages = params->findChild<QTabWidget*>("PCconf");
    QStringList page_titles;
    for (int i = 0; i < pages->count(); ++i)
        page_titles << pages->tabText(i);
    // The check looks for the four pages by title, in any order. On failure it prints every title
    // found.
    EXPECT_TRUE(page_titles.contains("Card reader") && page_titles.contains("Cameras") &&
                page_titles.contains("Display") && page_titles.contains("Log"))
        << page_titles.join(", ").toStdString();

    auto* weighing = form.findChild<TFwazenie*>();
    EXPECT_EQ(weighing->windowTitle(), "Weighing document");
    EXPECT_EQ(weighing->findChild<QLabel*>("Lregistry")->text(), "Registration no.:");
    EXPECT_EQ(weighing->findChild<QComboBox*>("CBweight_type")->itemText(1), "dispatch (loading)");
    EXPECT_EQ(weighing->findChild<QPushButton*>("BBcancel")->text(), "Cancel");
    EXPECT_EQ(form.findChild<QWidget*>("Fmaterial_multi")->windowTitle(), "Material table");
    EXPECT_EQ(form.findChild<QWidget*>("Freport2_layout")->findChild<QLabel*>("Lname")->text(), "Template name:");

    auto* report = form.findChild<TFreport*>();
    EXPECT_EQ(report->windowTitle(), "Completed weighings report");
    EXPECT_EQ(header(report->findChild<QTreeView*>("LVreport"), 0), "Document no.");
    EXPECT_EQ(report->GBother_filters->title(), "Other filters ");
    // Titles longer in English than in Polish get the room to show whole.
    auto* report_list = report->findChild<QTreeView*>("LVreport");
    EXPECT_EQ(header(report_list, 9), "Material code");
    // The English column title must have at least the width its header needs to show it whole.
    EXPECT_GE(report_list->columnWidth(9), report_list->header()->sectionSizeHint(9));
    auto* cars = form.findChild<QTreeView*>("LVcar");
    EXPECT_EQ(header(cars, 3), "Cust. short name");
    EXPECT_GE(cars->columnWidth(3), cars->header()->sectionSizeHint(3));
    // A width of 0 means the column is hidden.
    EXPECT_EQ(cars->columnWidth(10), 0); // the card column stays hidden without a reader
    // The report's copy takes its column titles from the list.
    QTest::mouseClick(report->findChild<QPushButton*>("BBreport_copy"), Qt::LeftButton);
    // The copied text starts with the list's column titles, tab-separated, so the copy follows the
    // translated header.
    EXPECT_TRUE(w.clipboard.text().startsWith("Document no.\tReg. no.\tFirst weighing\t"))
        << w.clipboard.text().toStdString();
    QTest::mouseClick(report->findChild<QPushButton*>("BBreport_print"), Qt::LeftButton);
    // The report has no rows here, so printing shows the empty-report message in English.
    EXPECT_EQ(w.dialogs.errors(), QStringList{"Report is empty!"});
    EXPECT_EQ(report->PCreport_type->tabText(2), "Waste transfer cards");
    EXPECT_EQ(report->findChild<QAbstractButton*>("BBdodaj")->text(), "Add template");
}

TEST(Translation, TheA4DocumentTakesItsWordsFromTheMessageTable) {
    test::Workspace w;
    install_english(w);
    // Nothing here starts the main window, so the message table is loaded by hand before drawing.
    w.ctx.messages.load(w.ctx.data.tr_m);
    A4Document d;
    d.rec.weight_doc = QStringLiteral("7/2024");
    d.rec.registry = QStringLiteral("WA 1");
    d.rec.kind = 1;
    d.rec.weight_in = 11000;
    d.rec.weight_out = 25000;
    d.rec.weight_net = 14000;
    d.now = QDateTime(QDate(2024, 3, 5), QTime(7, 4, 9));
    // The sink records every drawn text, so the page's words can be compared without printing.
    RecordingSink sink;
    draw_a4_page(sink, d, {}, w.ctx.settings, w.ctx.messages);
    QStringList texts;
    for (const auto& t : sink.texts())
        texts << t.text;
    EXPECT_TRUE(texts.contains("Vehicle registration number: WA 1")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Load mass:"));
    EXPECT_TRUE(texts.contains("Driver's signature:"));
    // "Podpis" must not appear anywhere on the page, not even inside a longer text.
    EXPECT_FALSE(texts.join(u' ').contains(QStringLiteral("Podpis")));
}

TEST(Translation, AChangedFileTakesEffectWhenTheMainWindowBecomesActiveAgain) {
    test::Workspace w;
    // The refused port leaves scale 1 unconnected, and its panel shows the connection error with
    // that port and speed.
    w.ports.refused = {QStringLiteral("COM1")};
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* weight1 = form.findChild<QPushButton*>("BBweight1");
    EXPECT_EQ(weight1->text(), "Ważenie początkowe");
    // The status panels' texts from the message table: scale 2 and the
    // thermal printer switched off, scale 1's port missing.
    EXPECT_EQ(form.panel_text(3), "<brak>");
    EXPECT_EQ(form.panel_text(1), "Brak połączenia! (COM1, 9600bps)");

    // The files change while the program runs. Nothing changes until the main window is activated
    // again.
    install_english(w);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(weight1->text(), "First weighing");
    EXPECT_EQ(w.ctx.msg(u"M_FREPORT_REPORT_IS_EMPTY"), "Report is empty!");
    EXPECT_EQ(form.panel_text(3), "<none>");
    EXPECT_EQ(form.panel_text(5), "<none>");
    // The port and speed inside the message keep their values when the surrounding text is
    // translated.
    EXPECT_EQ(form.panel_text(1), "No connection! (COM1, 9600bps)");

    // Deleting the files turns the program back to Polish at the next activation.
    QFile::remove(w.ctx.data.tr_i);
    // The form is already the active window. So another top-level window is activated and closed
    // first, and then the form is activated again to trigger the reload.
    QFile::remove(w.ctx.data.tr_m);
    ui::TFinput other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.close();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(weight1->text(), "Ważenie początkowe");
    EXPECT_EQ(w.ctx.msg(u"M_FREPORT_REPORT_IS_EMPTY"), "Raport jest pusty!");
    EXPECT_EQ(form.panel_text(3), "<brak>");
}


// The program's language reaches what Qt writes itself: the standard buttons
// of message boxes and the calendar's month and day names are Polish without
// translation files and English with them.
TEST(Translation, QtsOwnTextsAndTheCalendarFollowTheProgramsLanguage) {
    // Created before any window, and lives for the whole test.
    QtTextLanguage language;
    test::Workspace w;
    TForm1 form(w.ctx, {"ADMINISTRATOR", "583"});
    ASSERT_TRUE(form.start_working());
    auto* report = form.findChild<TFreport*>();
    // A new button box is built on each call, so it takes the standard button text Qt gives at
    // that moment. The '&' mnemonic marker is removed.
    auto yes_text = [] {
        QDialogButtonBox box(QDialogButtonBox::Yes);
        return box.button(QDialogButtonBox::Yes)->text().remove(u'&');
    };
    auto calendar_month = [&] {
        report->Fcalendar->show();
        // Month 12 in its standalone form, read from the calendar's own locale while the calendar
        // is shown.
        const QString month = report->Fcalendar->MC->locale().standaloneMonthName(12);
        report->Fcalendar->hide();
        return month;
    };
    EXPECT_EQ(yes_text(), "Tak");
    EXPECT_EQ(calendar_month(), "grudzień");

    install_english(w);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The same calls give English once the files are installed and the form has been activated
    // again.
    EXPECT_EQ(yes_text(), "Yes");
    EXPECT_EQ(calendar_month(), "December");
}

} // namespace
} // namespace tx
