/*
 * Checks the weighing ticket from its exact bytes down to the print dialog and the test print.
 * sample() gives one fixed receipt that most tests reuse or alter. ticket_lines() renders it as
 * text split into lines, while ticket_bytes() gives the encoded file content. FakePort stands in
 * for the printer's serial port: is_open() only reports open_, so tests set that field to act as a
 * connected or disconnected printer, and write() keeps every byte. The window tests show that
 * printing writes norvel.txt in the workspace directory and never writes to the port.
 */
#include "print/comport_printer_window.h"
#include "print/ticket.h"
#include "support/workspace.h"

#include <QDir>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tx;

namespace {

class FakePort : public SerialPort {
public:
    bool open_ = false;
    QByteArray written;
    // Ignores port name and speed and always succeeds; the assignment inside the return both sets
    // and reports the state.
    bool open(const QString&, int) override { return open_ = true; }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    QByteArray read_all() override { return {}; }
    // Keeps everything and reports the full size as written, so a partial write is never
    // simulated; the print test expects this buffer to stay empty.
    qint64 write(const QByteArray& bytes) override {
        written += bytes;
        return bytes.size();
    }
};

// Every line holds Polish letters, so the byte test also covers the encoding of the header.
const QStringList header{QStringLiteral("Firma Ślązak"), QStringLiteral("ul. Długa 5"),
                         QStringLiteral("NIP 123")};

// Times are UTC, and the ticket shows only time_out without seconds (14:32 in the expected bytes);
// the remark holds a '|' between words.
w_record sample() {
    w_record r;
    r.weight_doc = QStringLiteral("dw-12/2024");
    r.registry = QStringLiteral("WA 12345");
    r.material_name = QStringLiteral("Żwir płukany");
    r.material_code = QStringLiteral("ZW-28");
    r.client_name = QStringLiteral("Przedsiębiorstwo Łęczna");
    r.client_code = QStringLiteral("K001");
    r.time_in = QDateTime(QDate(2024, 3, 5), QTime(13, 2, 0), Qt::UTC);
    r.time_out = QDateTime(QDate(2024, 3, 5), QTime(14, 32, 59), Qt::UTC);
    r.kind = kind_receipt;
    r.weight_in = 32000;
    r.weight_out = 15000;
    r.weight_net = 17000;
    r.info = QStringLiteral("Plandeka | pęknięta");
    return r;
}

AppSettings kg_settings(int decimals) {
    AppSettings s;
    s.Masa_w_Mg = false;
    s.Ilosc_miejsc_dziesietnych = decimals;
    return s;
}

// The text ends with CR LF, so splitting leaves one empty last piece, which is checked and
// dropped; indexes then count printed lines from 0.
QStringList ticket_lines(const w_record& r, const AppSettings& s) {
    QStringList lines = ticket_text(r, header, s).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()); // the text ends with a line end
    return lines;
}

} // namespace

TEST(Ticket, FileBytesInCodePage852) {
    // Traced layout: the header between dashed rules, each label followed by its value, names on
    // their own line under the label, the masses ending in one column before 'kg', and two empty
    // lines to finish.
    const QByteArray expected = "\r\n"
                                "---------------------------------\r\n"
                                "Firma \x97l\xA5zak\r\n"
                                "ul. D\x88uga 5\r\n"
                                "NIP 123\r\n"
                                "---------------------------------\r\n"
                                "\r\n"
                                "Kwit wagowy nr: dw-12/2024\r\n"
                                "Nr rej. pojazdu:  WA 12345\r\n"
                                "\r\n"
                                "Materia\x88:      \r\n"
                                "\xBDwir p\x88ukany\r\n"
                                "Kod towaru: ZW-28\r\n"
                                "\r\n"
                                "Kontrahent:   \r\n"
                                "Przedsi\xA9"
                                "biorstwo \x9D\xA9"
                                "czna\r\n"
                                "Kod kontrahenta: K001\r\n"
                                "\r\n"
                                "\r\n"
                                "Czas wa\xBE"
                                "enia: 2024-03-05, 14:32\r\n"
                                "\r\n"
                                "Masa pocz\xA5tkowa:    32000 kg\r\n"
                                "Masa ko\xE4"
                                "cowa   :    15000 kg\r\n"
                                "Masa netto:         17000 kg\r\n"
                                "\r\n"
                                "Uwagi: \r\n"
                                "Plandeka \xB3 p\xA9kni\xA9ta\r\n"
                                "\r\n"
                                "\r\n";
    const QByteArray bytes = ticket_bytes(sample(), header, kg_settings(0));
    // Hex dumps are compared as strings so a failure shows the first differing byte in place.
    EXPECT_EQ(bytes.toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

TEST(Ticket, WrappingAndOptionalLines) {
    // Material of 41 characters with its only blank at position 20.
    const QString material41 = QString(19, u'a') + u' ' + QString(21, u'b');
    const QString material39 = QString(39, u'm');
    // There is no blank in 50 characters, so the name is cut hard after 40 and the last 10 go to
    // the next line.
    const QString client50 = QString(50, u'k');

    w_record r = sample();
    r.material_name = material41;
    r.client_name = client50;
    r.material_code.clear();
    r.client_code.clear();
    r.info.clear();
    QStringList lines = ticket_lines(r, kg_settings(0));
    ASSERT_EQ(lines.size(), 28); // 26 lines, two of them wrapped
    EXPECT_EQ(lines[10], QStringLiteral("Materiał:      "));
    // The wrap breaks after the blank, which stays at the end of the first line.
    EXPECT_EQ(lines[11], QString(19, u'a') + u' ');
    EXPECT_EQ(lines[12], QString(21, u'b'));
    // An empty material code drops its line, while the empty client code below keeps its label.
    EXPECT_EQ(lines[13], QString()); // no "Kod towaru" line
    EXPECT_EQ(lines[14], QStringLiteral("Kontrahent:   "));
    EXPECT_EQ(lines[15], QString(40, u'k'));
    EXPECT_EQ(lines[16], QString(10, u'k'));
    EXPECT_EQ(lines[17], QStringLiteral("Kod kontrahenta: "));
    // Empty remarks: no "Uwagi" lines, the three empty lines at the end stay.
    EXPECT_EQ(lines[lines.size() - 4], QStringLiteral("Masa netto:         17000 kg"));
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({"", "", ""}));

    r.material_name = material39;
    lines = ticket_lines(r, kg_settings(0));
    EXPECT_EQ(lines[11], material39);
    EXPECT_EQ(lines[12], QString());
}

TEST(Ticket, MassesRightAlignedToElevenNeverCut) {
    w_record r = sample();
    r.weight_in = 32000;
    r.weight_out = 500;
    r.weight_net = 31500;
    // Two decimals: 32000.00 and 500.00 both end in the same column, the shorter value padded on
    // the left.
    const QStringList lines = ticket_lines(r, kg_settings(2));
    EXPECT_EQ(lines[21], QStringLiteral("Masa początkowa: 32000.00 kg"));
    EXPECT_EQ(lines[22], QStringLiteral("Masa końcowa   :   500.00 kg"));
    AppSettings mg = kg_settings(3);
    mg.Masa_w_Mg = true;
    // 0.5 prints as 0.500, so the stored value appears unscaled in Mg mode; the net of 12345.678
    // then ends one column further right than the end mass instead of being cut.
    r.weight_out = 0.5;
    r.weight_net = 12345.678;
    const QStringList mg_lines = ticket_lines(r, mg);
    EXPECT_EQ(mg_lines[22], QStringLiteral("Masa końcowa   :    0.500 Mg"));
    EXPECT_EQ(mg_lines[23], QStringLiteral("Masa netto:      12345.678 Mg")); // 12 characters, not cut
}

// Each test gets a fresh workspace, fake port and dialog with the shared header; SetUp switches to
// kilograms without decimals and routes the dialog's printer port to the fake.
class TicketWindow : public ::testing::Test {
protected:
    test::Workspace w;
    FakePort port;
    // Declared after w because it is built from w.ctx, and members are initialized in declaration
    // order.
    TFprint_comportprinter form{w.ctx, header};
    // The file is expected in the workspace directory itself; the print test checks that the data
    // folder gets no copy.
    QString file() const { return w.dir() + QStringLiteral("/norvel.txt"); }
    void SetUp() override {
        w.ctx.settings = kg_settings(0);
        form.set_printer_port(&port);
    }
};

// With the port closed, both print buttons show the same connection error, leave the result at 0
// so the dialog stays open, and create no file.
TEST_F(TicketWindow, ClosedPortRefusesAndWritesNothing) {
    form.open_for(sample(), true);
    form.BBprint1->click();
    form.BBprint2->click();
    EXPECT_EQ(form.result(), 0);
    EXPECT_FALSE(form.printed());
    EXPECT_FALSE(QFile::exists(file()));
    const QString text =
        QStringLiteral("Brak połączenia z drukarką. Wybierz [Ustawienia], zakładka [Drukarka term.] "
                       "i sprawdź ustawienia portu RS232.");
    EXPECT_EQ(w.dialogs.errors(), QStringList({text, text}));
}

TEST_F(TicketWindow, PrintWritesTheTicketFileInTheWorkingDirectoryOnly) {
    port.open_ = true;
    const QByteArray expected = ticket_bytes(sample(), header, w.ctx.settings);
    // The file is removed and the result reset before each button, so a pass cannot come from the
    // previous click.
    for (QPushButton* button : {form.BBprint1, form.BBprint2}) {
        QFile::remove(file());
        form.open_for(sample(), true);
        form.setResult(0);
        button->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(form.printed());
        EXPECT_EQ(w.read_bytes(file()), expected) << button->objectName().toStdString();
    }
    EXPECT_FALSE(QFile::exists(w.ctx.data.file(QStringLiteral("norvel.txt"))));
    EXPECT_TRUE(port.written.isEmpty()); // the file is the printer's input, not the port
    EXPECT_TRUE(w.dialogs.shown.empty());
}

// BBok accepts without printing and is shown only when open_for is called with true; BBback
// rejects.
TEST_F(TicketWindow, ConfirmWithoutTicketOnlyWhenStoring) {
    form.open_for(sample(), true);
    EXPECT_FALSE(form.BBok->isHidden());
    form.BBok->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.printed());
    EXPECT_FALSE(QFile::exists(file()));
    form.open_for(sample(), false);
    EXPECT_TRUE(form.BBok->isHidden());
    form.setResult(0);
    form.BBback->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(TicketWindow, FailedWriteIsReportedAndTheDialogStaysOpen) {
    port.open_ = true;
    ASSERT_TRUE(QDir(w.dir()).mkdir(QStringLiteral("norvel.txt"))); // a folder cannot be replaced by the file
    form.open_for(sample(), true);
    // Writing fails because the name is taken by a folder; the result stays 0, nothing counts as
    // printed, and exactly one error is shown.
    form.BBprint1->click();
    EXPECT_EQ(form.result(), 0);
    EXPECT_FALSE(form.printed());
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.dialogs.errors()[0].startsWith(QStringLiteral("Błąd zapisu do pliku!")));
}

// Three runs: the first stops after the question; Yes with a closed port gives one error and no
// file; Yes with an open port writes the sample ticket and reports completion.
TEST(TicketTestPrint, AsksChecksThePortAndPrintsTheSample) {
    test::Workspace w;
    FakePort port;
    const QString file = w.dir() + QStringLiteral("/norvel.txt");
    const QString question = QStringLiteral(
        "Uwaga! Jeśli zmienione zostały ustawienia portu to, to najpierw należy zamknąć ekran ustawień "
        "(\"OK\")\r"
        "a następnie otworzyć je ponownie i wtedy uruchomić test wydruku.\r\rCzy kontynuować test wydruku?");

    test_print_ticket(w.ctx, &port, header); // answered No
    EXPECT_EQ(w.dialogs.texts(test::BoxKind::YesNo), QStringList{question});
    EXPECT_TRUE(w.dialogs.errors().isEmpty());

    w.dialogs.answers = {Answer::Yes};
    test_print_ticket(w.ctx, &port, header);
    EXPECT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_FALSE(QFile::exists(file));

    port.open_ = true;
    w.dialogs.answers = {Answer::Yes};
    test_print_ticket(w.ctx, &port, header);
    EXPECT_EQ(w.dialogs.texts(test::BoxKind::Information),
              QStringList{QStringLiteral("Wydruk testowy zakończony.")});
    // The sample is rebuilt from the workspace clock, so the written file can be compared byte for
    // byte with its ticket.
    const w_record s = sample_ticket_weighing(w.clock.now());
    EXPECT_EQ(s.weight_in, 32000);
    EXPECT_EQ(s.weight_out, 15000);
    EXPECT_EQ(s.weight_net, 17000);
    EXPECT_EQ(w.read_bytes(file), ticket_bytes(s, header, w.ctx.settings));
}
