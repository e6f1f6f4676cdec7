#include "core/data_file.h"
#include "catalog/client_edit_window.h"
#include "catalog/client_store.h"
#include "catalog/client_window.h"
#include "support/disk_full.h"
#include "support/typing.h"
#include "support/workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tx;
using test::BoxKind;

// Readable failure output for texts.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The list as shown: one "code|short|name|address|tel|nip|regon" text per row.
QStringList shown(const TFclient& w) {
    QStringList r;
    for (int i = 0; i < w.LVclient->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << w.LVclient->topLevelItem(i)->text(c);
        r << cells.join(u'|');
    }
    return r;
}

QStringList names(const TFclient& w) {
    QStringList r;
    for (int i = 0; i < w.LVclient->topLevelItemCount(); ++i)
        r << w.LVclient->topLevelItem(i)->text(2);
    return r;
}

// Fills the edit dialog and presses OK; the handler reports whether it closed with OK.
std::function<bool(QDialog&)> fill_and_ok(client_record r) {
    return [r](QDialog& d) {
        auto& e = dynamic_cast<TFclient_edit&>(d);
        e.setResult(0);
        e.Emem_id->setText(r.code);
        e.Eshort_name->setText(r.short_name);
        e.Emem_name->setText(r.name);
        e.Eaddress->setText(r.address);
        e.Enip->setText(r.nip);
        e.Eregon->setText(r.regon);
        e.Etel->setText(r.tel);
        e.on_ok();
        return e.result() == QDialog::Accepted;
    };
}

client_record client(QString code, QString short_name, QString name, QString address = {}) {
    client_record r;
    r.code = code;
    r.short_name = short_name;
    r.name = name;
    r.address = address;
    return r;
}

const char* three_clients = "Żwirownia Beta\tul. Polna 1\tBETA\t111\t7\tR1\t500\n"
                            "abc transport\tŁódź, Długa 2\tABC\t222\t12\tR2\t600\n"
                            "ABD Handel\tKraków\tABD\t333\tA1\tR3\t700\n";

} // namespace

TEST(ClientStore, LinesReadAndWrittenInFileOrderWithCapacities) {
    struct Case {
        QString line;
        QString written; // the line formatted back
    };
    const QString long_name(300, u'N');
    const Case cases[] = {
        {"Nazwa\tAdres\tSKR\t123-45\t7\tREG\tTEL", "Nazwa\tAdres\tSKR\t123-45\t7\tREG\tTEL"},
        // Missing fields stay empty.
        {"Tylko nazwa\tAdres", "Tylko nazwa\tAdres\t\t\t\t\t"},
        // Fields beyond the seventh are ignored.
        {"N\tA\tS\tNIP\tK\tR\tT\textra\tmore", "N\tA\tS\tNIP\tK\tR\tT"},
        // Every field is cut to its capacity.
        {long_name + "\ta\t1234567890123456789\t12345678901234567\tKOD4567890123456\tR234567890123456\t"
                     "T234567890123456",
         QString(255, u'N') + "\ta\t123456789012345\t1234567890123\tKOD456789012345\tR23456789012345\t"
                              "T23456789012345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_client_record(parse_client_record(c.line)), c.written)
            << c.line.left(40).toStdString();

    const client_record r = parse_client_record(u"Nazwa\tAdres\tSKR\tNIP\tKOD\tREGON\tTEL");
    EXPECT_EQ(r.name, "Nazwa");
    EXPECT_EQ(r.address, "Adres");
    EXPECT_EQ(r.short_name, "SKR");
    EXPECT_EQ(r.nip, "NIP");
    EXPECT_EQ(r.code, "KOD");
    EXPECT_EQ(r.regon, "REGON");
    EXPECT_EQ(r.tel, "TEL");
}

TEST(ClientStore, NextCodeIsOneAboveTheLargestAllDigitCode) {
    struct Case {
        const char* file; // nullptr: no file
        long long next;
    };
    const Case cases[] = {
        {nullptr, 1},
        {"", 1},
        {"a\t\t\t\tA1\n", 1},
        {"a\t\t\t\t7\nb\t\t\t\t12\nc\t\t\t\tX9\n", 13},
        {"a\t\t\t\t0012\n", 13},
        {"a\t\t\t\t-5\nb\t\t\t\t 3\nc\t\t\t\t2\n", 3}, // signs and blanks are not digits
    };
    for (const Case& c : cases) {
        test::Workspace w;
        if (c.file)
            w.write_data("klient.txt", QString::fromUtf8(c.file));
        EXPECT_EQ(next_client_code(w.ctx.data.klient), c.next) << (c.file ? c.file : "(missing)");
    }
}

TEST(ClientStore, NameOrderIgnoresCaseOfAToZOnly) {
    QList<client_record> list = {client("1", "s", "ABD"), client("2", "s", "Żuraw"), client("3", "s", "abc"),
                                 client("4", "s", "zeta"), client("5", "s", "_x")};
    sort_clients_by_name(list);
    QStringList order;
    for (const auto& r : list)
        order << r.name;
    // Letters compare as capitals, so "_" (0x5F) follows Z; Ż comes after every a-z.
    EXPECT_EQ(order, QStringList({"abc", "ABD", "zeta", "_x", "Żuraw"}));
}

TEST(ClientWindow, LoadsSortedListWithColumnsInOrder) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    EXPECT_EQ(shown(f), QStringList({"12|ABC|abc transport|Łódź, Długa 2|600|222|R2",
                                     "A1|ABD|ABD Handel|Kraków|700|333|R3",
                                     "7|BETA|Żwirownia Beta|ul. Polna 1|500|111|R1"}));
    EXPECT_EQ(f.selected_row(), 0);
    EXPECT_FALSE(f.BBclose->isHidden());
    EXPECT_TRUE(f.BBok->isHidden());
    EXPECT_TRUE(f.BBcancel->isHidden());
    EXPECT_TRUE(f.LVclient->toolTip().isEmpty());
    EXPECT_TRUE(w.dialogs.shown.empty());
}

TEST(ClientWindow, MissingFileWarnsAndListsNothing) {
    test::Workspace w;
    TFclient f(w.ctx);
    f.open_for_picking();
    EXPECT_EQ(w.dialogs.texts(BoxKind::Warning), QStringList({"Nie znaleziono pliku z kontrahentami!"}));
    EXPECT_EQ(f.LVclient->topLevelItemCount(), 0);
    f.on_pick();
    EXPECT_EQ(w.dialogs.errors(), QStringList({"Nie wybrano żadnego kontrahenta!"}));
    EXPECT_NE(f.result(), QDialog::Accepted);
}

TEST(ClientWindow, SearchFiltersInMemoryWithPolishCapitals) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    TFclient f(w.ctx);
    f.open_for_picking();
    // A line added behind the window's back must not appear: typing filters
    // what was loaded, it does not read the file again.
    w.write_data("klient.txt", QString::fromUtf8(three_clients) + "Łódzka Spółka\tłódź\tLS\t\t99\t\t\n");

    struct Step {
        QString typed;
        QString field; // what the field shows afterwards
        bool active;
        QStringList names;
    };
    const Step steps[] = {
        {"łó", "ŁÓ", false, {"abc transport", "ABD Handel", "Żwirownia Beta"}},
        {"łód", "ŁÓD", true, {"abc transport"}},
        {"ŁÓDŹ", "ŁÓDŹ", true, {"abc transport"}},
        {"pol", "POL", true, {"Żwirownia Beta"}},
        {"50", "50", false, {"abc transport", "ABD Handel", "Żwirownia Beta"}},
        {"500", "500", true, {"Żwirownia Beta"}}, // the telephone field is searched
    };
    for (const Step& s : steps) {
        f.Esearch->setText(s.typed);
        f.on_search_edited();
        EXPECT_EQ(f.Esearch->text(), s.field);
        EXPECT_EQ(f.search_active(), s.active) << s.typed.toStdString();
        EXPECT_EQ(names(f), s.names) << s.typed.toStdString();
    }
    // A filtered pick returns the row under the filter.
    f.Esearch->setText("kraków");
    f.on_search_edited();
    f.on_pick();
    ASSERT_TRUE(f.picked());
    EXPECT_EQ(f.picked()->code, "A1");
    // Activating again clears the search and reads the file anew.
    f.open_for_picking();
    EXPECT_TRUE(f.Esearch->text().isEmpty());
    EXPECT_FALSE(f.search_active());
    EXPECT_EQ(names(f).size(), 4);
}

// The list refills under the operator's keys; the keys stay in the search
// field, on the way up past three characters and back down below them.
TEST(ClientWindow, SearchKeepsTheKeyboardWhileTheListRefills) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    TFclient f(w.ctx);
    f.open_for_picking();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Esearch->setFocus();
    test::type_text(f.Esearch, QStringLiteral("żwirow"));
    EXPECT_EQ(f.Esearch->text(), "ŻWIROW");
    EXPECT_TRUE(f.search_active());
    EXPECT_EQ(names(f), QStringList{"Żwirownia Beta"});
    EXPECT_TRUE(f.Esearch->hasFocus());
    test::erase_chars(f.Esearch, 4);
    EXPECT_EQ(f.Esearch->text(), "ŻW");
    EXPECT_FALSE(f.search_active());
    EXPECT_TRUE(f.Esearch->hasFocus());
}

TEST(ClientWindow, PickingReturnsTheSelectedRowAndManagementDoesNot) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    TFclient f(w.ctx);
    f.open_for_picking();
    EXPECT_FALSE(f.BBok->isHidden());
    EXPECT_FALSE(f.BBcancel->isHidden());
    EXPECT_TRUE(f.BBclose->isHidden());
    EXPECT_EQ(f.LVclient->toolTip(), "Kliknij dwukrotnie aby wybrać klienta");
    f.select_row(2);
    // A double click is the same as "Wybierz".
    emit f.LVclient->itemDoubleClicked(f.LVclient->topLevelItem(2), 0);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_TRUE(f.picked());
    client_record expected = client("7", "BETA", "Żwirownia Beta", "ul. Polna 1");
    expected.nip = "111";
    expected.regon = "R1";
    expected.tel = "500";
    EXPECT_EQ(*f.picked(), expected);
    EXPECT_TRUE(w.ctx.picking);

    // Management: "Wybierz" does nothing, and closing sets the picking flag again.
    ASSERT_TRUE(f.open_for_management());
    EXPECT_FALSE(w.ctx.picking);
    f.setResult(0);
    f.on_pick();
    EXPECT_EQ(f.result(), 0);
    f.BBclose->click();
    EXPECT_TRUE(w.ctx.picking);
}

TEST(ClientWindow, ServerWarningRefusesManagementAndEditOk) {
    test::Workspace w;
    w.ctx.picking = true;
    TFclient f(w.ctx);
    f.server_unreachable = [] { return true; };
    EXPECT_FALSE(f.open_for_management());
    EXPECT_TRUE(w.ctx.picking);
    const QString server = "Błąd! Brak połączenia z serwerem! Proszę spróbować ponownie za chwilę!";
    EXPECT_EQ(w.dialogs.errors(), QStringList({server}));
    f.open_for_picking();
    w.dialogs.modal_handlers.push_back(fill_and_ok(client("1", "S", "N")));
    f.on_add();
    EXPECT_EQ(w.dialogs.errors(), QStringList({server, server}));
    EXPECT_FALSE(QFile::exists(w.ctx.data.klient));
}

TEST(ClientWindow, AddAppendsOneExactLineAndSelectsIt) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    const QByteArray before = w.read_bytes(w.ctx.data.klient);
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    client_record proposed;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        proposed = dynamic_cast<TFclient_edit&>(d).record();
        client_record r = client("13", "ŻŁÓB", "Bąk Żaneta", "Gdańsk");
        r.nip = "123-456-78-90";
        r.regon = "R";
        r.tel = "58 111";
        return fill_and_ok(r)(d);
    });
    f.on_add();
    EXPECT_EQ(proposed, client("13", "", "")); // 12 is the largest numeric code
    EXPECT_EQ(w.read_bytes(w.ctx.data.klient),
              before + encode_1250("Bąk Żaneta\tGdańsk\tŻŁÓB\t123-456-78-90\t13\tR\t58 111\r\n"));
    EXPECT_EQ(f.LVclient->topLevelItem(f.selected_row())->text(2), "Bąk Żaneta");
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(ClientWindow, EditDialogRefusesEmptyMandatoryFieldsInOrder) {
    struct Case {
        client_record entered;
        QString error;
    };
    const Case cases[] = {
        {client("", "", ""), "Kod kontrahenta nie może być pusty!"},
        {client("5", "", ""), "Nazwa sktócona kontrahenta nie może być pusta!"},
        {client("5", "S", ""), "Nazwa kontrahenta nie może być pusta!"},
    };
    for (const Case& c : cases) {
        test::Workspace w;
        TFclient f(w.ctx);
        f.open_for_picking();
        w.dialogs.modal_handlers.push_back(fill_and_ok(c.entered));
        f.on_add();
        EXPECT_EQ(w.dialogs.errors().value(0), c.error);
        EXPECT_EQ(w.dialogs.errors().size(), 1);
        EXPECT_FALSE(QFile::exists(w.ctx.data.klient)) << "nothing stored";
    }
}

TEST(ClientWindow, EditReplacesEveryMatchingLineAndDeleteRemovesThem) {
    test::Workspace w;
    w.write_data("klient.txt", "Alfa\ta\tA\t\t5\t\t\n"
                               "Beta\tb\tB\t\t5\t\t\n"
                               "Alfa\ta2\tA2\t\t5\t\t\n"
                               "Alfa\ta\tA\t\t6\t\t\n");
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    // Rows: Alfa(5, a), Alfa(5, a2), Alfa(6), Beta.
    f.select_row(1);
    QString first_field;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        // The dialog starts from the first line with that code and name.
        first_field = dynamic_cast<TFclient_edit&>(d).Eaddress->text();
        return fill_and_ok(client("5", "G", "Gamma", "g"))(d);
    });
    f.on_edit();
    EXPECT_EQ(first_field, "a");
    EXPECT_EQ(w.read_data("klient.txt"), "Gamma\tg\tG\t\t5\t\t\r\n"
                                         "Beta\tb\tB\t\t5\t\t\r\n"
                                         "Gamma\tg\tG\t\t5\t\t\r\n"
                                         "Alfa\ta\tA\t\t6\t\t\r\n");
    EXPECT_EQ(f.LVclient->topLevelItem(f.selected_row())->text(2), "Gamma");

    // Delete: No keeps the file, Yes removes both Gamma lines.
    const QByteArray edited = w.read_bytes(w.ctx.data.klient);
    f.on_delete();
    EXPECT_EQ(w.dialogs.texts(BoxKind::YesNo).value(0), "Czy napewno usunąć kontrahenta: 5 ?");
    EXPECT_EQ(w.read_bytes(w.ctx.data.klient), edited);
    const int row = f.selected_row();
    w.dialogs.answers.push_back(Answer::Yes);
    f.on_delete();
    EXPECT_EQ(w.read_data("klient.txt"), "Beta\tb\tB\t\t5\t\t\r\nAlfa\ta\tA\t\t6\t\t\r\n");
    EXPECT_EQ(names(f), QStringList({"Alfa", "Beta"}));
    EXPECT_EQ(f.selected_row(), std::min(row, 1));
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(ClientWindow, EditOrDeleteWithoutSelectionIsRefused) {
    test::Workspace w;
    w.write_data("klient.txt", "Alfa\ta\tA\t\t5\t\t\n");
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    f.LVclient->clearSelection();
    f.on_edit();
    f.on_delete();
    EXPECT_EQ(w.dialogs.errors(),
              QStringList({"Nie wskazano kontrahenta!", "Nie wybrano żadnego kontrahenta!"}));
    EXPECT_EQ(w.dialogs.texts(BoxKind::Modal).size(), 0);
}

TEST(ClientWindow, NameLongerThanCapacityIsStillEditedAndDeleted) {
    // The row shows the name cut to 255 characters; it must still reach its line.
    test::Workspace w;
    const QString line = QString(300, u'X') + "\ta\tS\t\t1\t\t";
    w.write_data("klient.txt", line + "\nOther\tb\tO\t\t1\t\t\n");
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    f.select_row(1);
    ASSERT_EQ(f.LVclient->topLevelItem(1)->text(2), QString(255, u'X'));
    QString shown_address;
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        shown_address = dynamic_cast<TFclient_edit&>(d).Eaddress->text();
        return fill_and_ok(client("1", "S", QString(255, u'X'), "nowy"))(d);
    });
    f.on_edit();
    EXPECT_EQ(shown_address, "a") << "the dialog starts from the stored line";
    EXPECT_EQ(w.read_data("klient.txt"),
              QString(255, u'X') + "\tnowy\tS\t\t1\t\t\r\nOther\tb\tO\t\t1\t\t\r\n");
    f.select_row(1);
    w.dialogs.answers.push_back(Answer::Yes);
    f.on_delete();
    EXPECT_EQ(w.read_data("klient.txt"), "Other\tb\tO\t\t1\t\t\r\n");
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(ClientWindow, EditOfAClientGoneFromTheFileSaysSoAndReloads) {
    const QString gone_text = QStringLiteral(u"Nie znaleziono kontrahenta w pliku (mógł zostać usunięty lub "
                                             u"zmieniony na innym stanowisku). Lista zostanie odświeżona.");
    test::Workspace w;
    w.write_data("klient.txt", "Alfa\ta\tA\t\t5\t\t\nBeta\tb\tB\t\t6\t\t\n");
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());

    // Removed by another station after the list was read: no empty editor.
    w.write_data("klient.txt", "Beta\tb\tB\t\t6\t\t\n");
    f.select_row(0);
    f.on_edit();
    EXPECT_EQ(w.dialogs.texts(BoxKind::Modal).size(), 0);
    EXPECT_EQ(w.dialogs.errors(), QStringList({gone_text}));
    EXPECT_EQ(names(f), QStringList({"Beta"}));

    // Removed while the editor is open: the change is not written anywhere.
    f.select_row(0);
    w.dialogs.modal_handlers.push_back([&](QDialog& d) {
        w.write_data("klient.txt", "Gamma\tg\tG\t\t7\t\t\n");
        return fill_and_ok(client("6", "B", "Beta nowa"))(d);
    });
    f.on_edit();
    EXPECT_EQ(w.read_data("klient.txt"), "Gamma\tg\tG\t\t7\t\t\r\n");
    EXPECT_EQ(w.dialogs.errors(), QStringList({gone_text, gone_text}));
    EXPECT_EQ(names(f), QStringList({"Gamma"}));
}

TEST(ClientStore, TabsAndLineBreaksInFieldsCannotSplitTheLine) {
    client_record r = client("1", "S\tT", "Nazwa\r\nDruga", "ul.\tPolna");
    EXPECT_EQ(format_client_record(r), "Nazwa  Druga\tul. Polna\tS T\t\t1\t\t");
}

TEST(ClientWindow, FailedRewriteKeepsFileAndSaysSo) {
    test::Workspace w;
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QString("Klient %1\tAdres\tK%1\t\t%1\t\t\n").arg(i, 2, 10, QChar(u'0'));
    w.write_data("klient.txt", text);
    const QByteArray before = w.read_bytes(w.ctx.data.klient);
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    f.select_row(3);
    {
        test::DiskFull full(100);
        w.dialogs.modal_handlers.push_back(fill_and_ok(client("3", "N", "Nowa nazwa")));
        f.on_edit();
        w.dialogs.answers.push_back(Answer::Yes);
        f.on_delete();
        w.dialogs.modal_handlers.push_back(fill_and_ok(client("77", "N", "Nowy")));
        f.on_add();
    }
    EXPECT_EQ(w.read_bytes(w.ctx.data.klient), before);
    const QString err = write_error_text();
    EXPECT_EQ(w.dialogs.errors(), QStringList({err, err, err}));
    EXPECT_EQ(f.LVclient->topLevelItemCount(), 50);
}

TEST(ClientWindow, RightsDisableEditAndDeleteForOtherOperators) {
    struct Case {
        QString op;
        bool admin_only;
        bool enabled;
    };
    const Case cases[] = {
        {"ADMINISTRATOR", true, true},
        {"KOWALSKI", true, false},
        {"KOWALSKI", false, true},
        {"Administrator", true, false},
    };
    for (const Case& c : cases) {
        test::Workspace w;
        w.ctx.operator_name = c.op;
        w.ctx.settings.Tylko_admin_edytuje_klientow = c.admin_only;
        TFclient f(w.ctx);
        ASSERT_TRUE(f.open_for_management());
        EXPECT_EQ(f.BBedit->isEnabled(), c.enabled) << c.op.toStdString();
        EXPECT_EQ(f.BBdelete->isEnabled(), c.enabled) << c.op.toStdString();
        EXPECT_TRUE(f.BBadd->isEnabled());
    }
}

TEST(ClientWindow, CopyAndPrintUseTheListedRows) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    TFclient f(w.ctx);
    f.open_for_picking();
    f.SBcopy->click();
    EXPECT_EQ(w.clipboard.content,
              "Kod\tSkrót\tNazwa kontrahenta\tAdres kontrahenta\tTel./fax\tNIP\tRegon\r\n"
              "12\tABC\tabc transport\tŁódź, Długa 2\t600\t222\tR2\r\n"
              "A1\tABD\tABD Handel\tKraków\t700\t333\tR3\r\n"
              "7\tBETA\tŻwirownia Beta\tul. Polna 1\t500\t111\tR1\r\n");

    // The table printout asks first; No prints nothing.
    f.SBprint->click();
    EXPECT_EQ(w.dialogs.texts(BoxKind::YesNo), QStringList({"Czy napewno drukować tabelę kontrahentów?"}));
    EXPECT_FALSE(QDir(w.dir() + "/wydruki").exists() && !QDir(w.dir() + "/wydruki").isEmpty());

    QList<client_record> printed;
    f.on_print = [&](const QList<client_record>& rows) { printed = rows; };
    f.SBprint->click();
    ASSERT_EQ(printed.size(), 3);
    EXPECT_EQ(printed[0].name, "abc transport");
}

TEST(ClientEdit, EnterInAFieldMovesOnInsteadOfClosing) {
    test::Workspace w;
    TFclient_edit e(w.ctx);
    e.prepare(client("1", "S", "N"));
    e.show();
    QApplication::setActiveWindow(&e);
    e.Emem_id->setFocus();
    QTest::keyClick(e.Emem_id, Qt::Key_Return);
    EXPECT_TRUE(e.isVisible());
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_NE(e.focusWidget(), e.Emem_id);
    EXPECT_TRUE(w.dialogs.shown.empty());
}

// A name pasted from a spreadsheet carries tabs; the file keeps blanks there,
// and the row the window selects afterwards is the one stored.
TEST(ClientWindow, PastedNameWithTabsIsFoundAgainAfterAddAndEdit) {
    test::Workspace w;
    w.write_data("klient.txt", QString::fromUtf8(three_clients));
    TFclient f(w.ctx);
    ASSERT_TRUE(f.open_for_management());
    auto paste_name = [](const QString& pasted) {
        return [pasted](QDialog& d) {
            auto& e = dynamic_cast<TFclient_edit&>(d);
            e.show();
            QApplication::setActiveWindow(&e);
            QTest::keyClicks(e.Eshort_name, "NOWY");
            e.Emem_name->setFocus();
            e.Emem_name->selectAll();
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(e.Emem_name, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(e.Emem_name->text(), pasted) << "the paste itself keeps the tab";
            QTest::mouseClick(e.BBok, Qt::LeftButton);
            e.hide();
            return e.result() == QDialog::Accepted;
        };
    };
    w.dialogs.modal_handlers.push_back(paste_name("Nowa\tFirma"));
    f.on_add();
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('|').toStdString();
    ASSERT_GE(f.selected_row(), 0);
    EXPECT_EQ(f.LVclient->topLevelItem(f.selected_row())->text(2), "Nowa Firma");

    w.dialogs.modal_handlers.push_back(paste_name("Inna\tFirma\tSA"));
    f.on_edit();
    EXPECT_TRUE(w.dialogs.errors().isEmpty()) << w.dialogs.errors().join('|').toStdString();
    ASSERT_GE(f.selected_row(), 0);
    EXPECT_EQ(f.LVclient->topLevelItem(f.selected_row())->text(2), "Inna Firma SA");
}
