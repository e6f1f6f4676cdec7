/*
 * Tests the operator list from end to end: the record codec and OperatorStore that read and write
 * the operator file, the TFlogin window in login and management modes, run_login with and without
 * command-line arguments, and operator_rights. Each test builds a test::Workspace whose context
 * points at its own data folder. Its dialogs object feeds queued inputs and answers to the boxes
 * the code opens and records every box shown, so the tests can check exact messages. The operator
 * file is a run of 128-byte records taken as name/password pairs. The helpers below read single
 * cells, write raw bytes, and reload the store from disk to see what was really saved.
 */
#include "catalog/login_window.h"
#include "catalog/operator_rights.h"
#include "catalog/operator_store.h"
#include "support/disk_full.h"
#include "support/workspace.h"

#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tx;
using test::BoxKind;

namespace {

// The ending shared by every write-error message, placed after the file path; \r separates the
// message lines here as in the other messages.
const QString write_error_tail =
    QStringLiteral(".\rBrak miejsca na dysku lub dysk zabezpieczony przed zapisem.");

// Reads cell i of a record as a little-endian 32-bit value. A record is 32 cells of 4 bytes, so
// record 1 cell 2 starts at byte 128 + 8 = 136.
quint32 cell(const QByteArray& bytes, int record, int i) {
    return qFromLittleEndian<quint32>(bytes.constData() + record * 128 + 4 * i);
}

// The cells a record must hold: the given data cells, then FFFFFFFF up to 32.
void expect_record(const QByteArray& bytes, int record, const std::vector<quint32>& data) {
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(cell(bytes, record, i), i < int(data.size()) ? data[std::size_t(i)] : 0xFFFFFFFFu)
            << "record " << record << " cell " << i;
}

// ASSERT_TRUE in a void helper returns only from the helper, so a failed open skips the write but
// lets the calling test go on; the result of write is not checked.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The names in the store's own order, which after load is the sorted order that the sorting test
// checks.
QStringList names(const OperatorStore& store) {
    QStringList r;
    for (const auto& e : store.entries())
        r << e.name;
    return r;
}

// The first-column texts of the LVuser tree, top to bottom, which is what the window lists.
QStringList listed(TFlogin& form) {
    auto* lv = form.findChild<QTreeWidget*>("LVuser");
    QStringList r;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        r << lv->topLevelItem(i)->text(0);
    return r;
}

// A data folder holding the given operators (administrator included or not).
void store_operators(test::Workspace& w, const std::vector<OperatorEntry>& entries) {
    // Writes the raw bytes OperatorStore::encode makes from the list, so the test controls the
    // exact starting file.
    write_file(w.ctx.data.operator_file, OperatorStore::encode(entries));
}

// A fresh OperatorStore reads the file back, so the result shows what is on disk and not any
// window's copy.
std::vector<OperatorEntry> reload(test::Workspace& w) {
    OperatorStore s(w.ctx);
    s.load();
    return s.entries();
}

} // namespace

TEST(OperatorFile, FreshDataFolderGetsTheAdministratorRecords) {
    test::Workspace w;
    OperatorStore store(w.ctx);
    store.load();
    const QByteArray bytes = w.read_bytes(w.ctx.data.operator_file);
    // Two records in 256 bytes: the administrator's name, then its password.
    ASSERT_EQ(bytes.size(), 256);
    // Thirteen data cells for the thirteen letters of ADMINISTRATOR, then the password's three
    // cells; FFFFFFFF fills the rest of each record.
    expect_record(bytes, 0, {0x37, 0x2F, 0x68, 0x6D, 0x20, 0x0B, 0x17, 0x60, 0x63, 0x27, 0x3C, 0x6E, 0x20});
    expect_record(bytes, 1, {0x43, 0x53, 0x16});
    ASSERT_EQ(store.size(), 1);
    EXPECT_EQ(store.at(0).name, "ADMINISTRATOR");
    EXPECT_EQ(store.at(0).password, "583");
    // Creating the default file is silent: no box of any kind is shown.
    EXPECT_TRUE(w.dialogs.shown.empty());
}

TEST(OperatorFile, RecordsClipTo32CharactersAndKeepPolishLetters) {
    const QString forty = QString("abcdefghij").repeated(4);
    // Forty characters still make one 128-byte record, and only the first 32 come back.
    const QByteArray long_record = scramble_operator_text(forty);
    ASSERT_EQ(long_record.size(), 128);
    EXPECT_EQ(unscramble_operator_record(long_record), forty.left(32));

    // Exactly 32 characters fill every cell: no FFFFFFFF marks the end.
    const QString full = QString("ZYXWVUTSRQPONMLKJIHGFEDCBA123456");
    const QByteArray full_record = scramble_operator_text(full);
    for (int i = 0; i < 32; ++i)
        EXPECT_NE(cell(full_record, 0, i), 0xFFFFFFFFu) << i;
    EXPECT_EQ(unscramble_operator_record(full_record), full);

    // Ł is 0xA3 in code page 1250, combined with the key's second character.
    const QString polish = QString::fromUtf8("Łukasz Żółć  ");
    const QByteArray polish_record = scramble_operator_text(polish);
    EXPECT_EQ(cell(polish_record, 0, 0), 0xA3u ^ 'v');
    // The text is 13 characters, counting the two trailing spaces, so cell 13 is the first end
    // marker; the spaces survive the round trip.
    EXPECT_EQ(cell(polish_record, 0, 13), 0xFFFFFFFFu);
    EXPECT_EQ(unscramble_operator_record(polish_record), polish);
}

TEST(OperatorFile, SavedOperatorsReadBackSortedInTheLocaleOrder) {
    // Polish collation orders letters rather than code units: lower-case adam comes before
    // ADMINISTRATOR and Ł falls between L and Z. The default is reset at the end so later tests
    // are not affected.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    test::Workspace w;
    store_operators(w, {{"Zenon", "z"},
                        {QString::fromUtf8("Łukasz Żółć"), QString::fromUtf8("hasłoŚ")},
                        {"ADMINISTRATOR", "583"},
                        {"adam", "a"},
                        {"Lech ", "l"}});
    const auto loaded = reload(w);
    QStringList order;
    for (const auto& e : loaded)
        order << e.name;
    EXPECT_EQ(order,
              (QStringList{"adam", "ADMINISTRATOR", "Lech ", QString::fromUtf8("Łukasz Żółć"), "Zenon"}));
    // Each password stays with its name through the sort; index 3 is the entry starting with Ł.
    EXPECT_EQ(loaded[3].password, QString::fromUtf8("hasłoŚ"));
    QLocale::setDefault(QLocale::c());
}

TEST(OperatorFile, DamagedFileKeepsTheCompletePairsAndSaysSo) {
    test::Workspace w;
    QByteArray bytes = OperatorStore::encode({{"ADMINISTRATOR", "583"}, {"Jan", "j1"}});
    bytes += scramble_operator_text("Ewa"); // the password record is missing
    write_file(w.ctx.data.operator_file, bytes);

    OperatorStore store(w.ctx);
    store.load();
    EXPECT_EQ(names(store), (QStringList{"ADMINISTRATOR", "Jan"}));
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.dialogs.errors()[0].contains(w.ctx.data.operator_file));
    // The length reported is that of the whole file: two pairs of 256 bytes plus the lone 128-byte
    // record make 640 B.
    EXPECT_TRUE(w.dialogs.errors()[0].contains("640 B")) << w.dialogs.errors()[0].toStdString();
    // The message counts the operators kept, here the two complete pairs.
    EXPECT_TRUE(w.dialogs.errors()[0].contains(QString::fromUtf8("Wczytano operatorów: 2.")));
    EXPECT_EQ(w.read_bytes(w.ctx.data.operator_file), bytes) << "reading never changes the file";
}

// Nobody can log in with a file that holds no operator: it starts over with
// the administrator, but the damaged file is kept under a dated name first, so
// that the operators can be restored from it.
TEST(OperatorFile, FileWithoutAnyOperatorIsSetAsideAndStartsOverWithTheAdministrator) {
    // Three ways to hold no complete pair: an empty file, a single name record without its
    // password, and a pair cut one byte short of 256.
    const QByteArray damaged[] = {QByteArray(), scramble_operator_text("Jan"),
                                  OperatorStore::encode({{"Jan", "j1"}}).left(255)};
    for (const QByteArray& bytes : damaged) {
        test::Workspace w;
        write_file(w.ctx.data.operator_file, bytes);
        OperatorStore store(w.ctx);
        store.load();
        EXPECT_EQ(names(store), QStringList{"ADMINISTRATOR"});
        // After setting the damaged bytes aside, the store rewrites the file holding only the
        // administrator pair.
        EXPECT_EQ(w.read_bytes(w.ctx.data.operator_file), OperatorStore::encode({{"ADMINISTRATOR", "583"}}));
        const QString aside = w.ctx.data.file("operator_uszkodzony_2024-03-05_070409.txt");
        ASSERT_TRUE(QFile::exists(aside)) << bytes.size();
        // The set-aside copy holds the damaged bytes unchanged.
        EXPECT_EQ(w.read_bytes(aside), bytes);
        // One error names both files and the damaged length, which is 0, 128 and then 255 B across
        // the three passes.
        EXPECT_EQ(w.dialogs.errors(),
                  QStringList{QString::fromUtf8("Plik ") + w.ctx.data.operator_file +
                              QString::fromUtf8(" jest uszkodzony: nie zawiera ani jednego całego zapisu "
                                                "operatora (długość %1 B).\rUszkodzony plik zachowano jako ")
                                  .arg(bytes.size()) +
                              aside + QString::fromUtf8(".\rUtworzono operatora ADMINISTRATOR z hasłem domyślnym.")});
    }
}

TEST(OperatorFile, FailedWritesKeepTheOldFileAndShowTheirStep) {
    test::Workspace w;
    {
        // Under DiskFull the default file cannot be created, so the store loads no operator and no
        // file is left behind.
        test::DiskFull full;
        OperatorStore store(w.ctx);
        store.load();
        EXPECT_EQ(store.size(), 0);
    }
    // The number in parentheses shows the failing step: 10 when creating the file, 1 for the
    // failed add below.
    EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8("Błąd (10) przy zapisie do pliku: ") +
                                              w.ctx.data.operator_file + write_error_tail});
    EXPECT_FALSE(QFile::exists(w.ctx.data.operator_file));

    test::Workspace w2;
    TFlogin form(w2.ctx);
    form.open_for_management();
    const QByteArray before = w2.read_bytes(w2.ctx.data.operator_file);
    w2.dialogs.inputs = {QString("Jan"), QString("tajne")};
    {
        // DiskFull is entered only after open_for_management has written the default file, so only
        // the add's write fails.
        test::DiskFull full(200);
        form.on_add();
    }
    EXPECT_EQ(w2.dialogs.errors(), QStringList{QString::fromUtf8("Błąd (1) przy zapisie do pliku: ") +
                                               w2.ctx.data.operator_file + write_error_tail});
    // The failed add leaves the file byte for byte as it was.
    EXPECT_EQ(w2.read_bytes(w2.ctx.data.operator_file), before);
    EXPECT_EQ(listed(form), QStringList{"ADMINISTRATOR"}) << "an operator not stored is not listed as stored";
}

TEST(OperatorManagement, AddChecksNameAndPassword) {
    struct Case {
        const char* name;
        const char* password; // nullptr: the password box is not reached or cancelled
        const char* error;    // nullptr: added
        const char* stored;   // the name as stored
    };
    const QString forty = QString("Kowalski").repeated(5);
    // Names are stored exactly as typed, spaces included. The duplicate check ignores letter case,
    // as the lower-case administrator shows. A name or password of only spaces counts as empty.
    const Case cases[] = {
        {"  Jan Nowak ", "x", nullptr, "  Jan Nowak "},
        {"administrator", nullptr, "Operator już istnieje!", nullptr},
        {"   ", nullptr, "Błędna nazwa operatora!", nullptr},
        {"", nullptr, "Błędna nazwa operatora!", nullptr},
        {"Ewa", "   ", "Hasło nie może być puste!", nullptr},
        {"Ewa", "", "Hasło nie może być puste!", nullptr},
        {"Ewa", nullptr, nullptr, nullptr}, // cancelled password: nothing added, nothing shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Workspace w;
        TFlogin form(w.ctx);
        form.open_for_management();
        // Input boxes take the queued inputs in order. Where a case gives no password, nothing is
        // left for the password box, which the Case comment counts as cancelled.
        w.dialogs.inputs.push_back(QString::fromUtf8(c.name));
        if (c.password)
            w.dialogs.inputs.push_back(QString::fromUtf8(c.password));
        form.on_add();
        EXPECT_EQ(w.dialogs.errors(), c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList{});
        const auto stored = reload(w);
        // The administrator is always stored, so an added operator makes two entries.
        ASSERT_EQ(stored.size(), c.stored ? 2u : 1u);
        if (c.stored) {
            // The leading spaces sort the new name before ADMINISTRATOR, so it is row 0 both in
            // the list and in the file.
            EXPECT_EQ(listed(form), (QStringList{QString::fromUtf8(c.stored), "ADMINISTRATOR"}));
            EXPECT_EQ(stored[0].name, QString::fromUtf8(c.stored));
            EXPECT_EQ(stored[0].password, QString::fromUtf8(c.password));
            EXPECT_EQ(form.selected_row(), 0) << "the new operator is selected";
        }
    }

    // The questions, exactly; a long name and password keep 32 characters.
    test::Workspace w;
    TFlogin form(w.ctx);
    form.open_for_management();
    // A 40-character name and a 41-character password; both are cut to their first 32 characters.
    w.dialogs.inputs = {forty, forty + "!"};
    form.on_add();
    ASSERT_EQ(w.dialogs.shown.size(), 2u);
    EXPECT_EQ(w.dialogs.shown[0].caption, "Nowy operator");
    EXPECT_EQ(w.dialogs.shown[0].text, "Podaj nazwisko operatora:");
    EXPECT_FALSE(w.dialogs.shown[0].masked);
    EXPECT_EQ(w.dialogs.shown[1].caption, QString::fromUtf8("Hasło"));
    EXPECT_EQ(w.dialogs.shown[1].text, QString::fromUtf8("Wprowadź hasło dla nowego operatora:"));
    EXPECT_TRUE(w.dialogs.shown[1].masked);
    // Typing stops at the stored length instead of losing the end unseen.
    EXPECT_EQ(w.dialogs.shown[0].max_length, 32);
    EXPECT_EQ(w.dialogs.shown[1].max_length, 32);
    const auto stored = reload(w);
    ASSERT_EQ(stored.size(), 2u);
    // This name sorts after ADMINISTRATOR, hence index 1; the password keeps the same first 32
    // characters because the extra ! lies past the cut.
    EXPECT_EQ(stored[1].name, forty.left(32));
    EXPECT_EQ(stored[1].password, forty.left(32));
}

TEST(OperatorManagement, ChangePasswordOfTheSelectedOperator) {
    test::Workspace w;
    store_operators(w, {{"ADMINISTRATOR", "583"}, {"Jan", "old"}});
    TFlogin form(w.ctx);
    form.open_for_management();
    form.select_row(1);
    // Two inputs for two calls: the first call takes the blank password and is refused, and the
    // second takes the new one.
    w.dialogs.inputs = {QString("   "), QString::fromUtf8("nowe hasło")};
    form.on_change_password();
    EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8("Hasło nie może być puste!")});
    EXPECT_EQ(reload(w)[1].password, "old");
    form.on_change_password();
    EXPECT_EQ(w.dialogs.shown.back().caption, QString::fromUtf8("Zmiana hasła"));
    EXPECT_EQ(w.dialogs.shown.back().text, QString::fromUtf8("Wprowadź nowe hasło:"));
    EXPECT_TRUE(w.dialogs.shown.back().masked);
    EXPECT_EQ(reload(w)[1].password, QString::fromUtf8("nowe hasło"));
    // Only the selected operator's password changes.
    EXPECT_EQ(reload(w)[0].password, "583");

    // -1 clears the selection.
    form.select_row(-1);
    form.on_change_password();
    EXPECT_EQ(w.dialogs.errors().back(), QString::fromUtf8("Nie wybrano żadnego operatora!"));
}

TEST(OperatorManagement, DeleteConfirmsAndNeverRemovesTheAdministrator) {
    test::Workspace w;
    store_operators(w, {{"ADMINISTRATOR", "583"}, {"Ewa", "e"}, {"Jan", "j"}});
    TFlogin form(w.ctx);
    form.open_for_management();
    ASSERT_EQ(listed(form), (QStringList{"ADMINISTRATOR", "Ewa", "Jan"}));

    w.dialogs.answers = {Answer::Yes};
    form.on_delete(); // the first row is selected when the window opens
    // The confirmation is asked even for the administrator, and the refusal comes only after the
    // Yes.
    EXPECT_EQ(w.dialogs.texts(BoxKind::YesNo),
              QStringList{QString::fromUtf8("Czy napewno usunąć operatora: \"ADMINISTRATOR\"?")});
    EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8("Administrator nie może być usunięty!")});

    form.select_row(1);
    form.on_delete(); // answered No
    // The answers queue is used up, so the confirmation reads as No and all three records remain.
    EXPECT_EQ(reload(w).size(), 3u);

    // The Delete key deletes too; the row at the same position is selected next.
    w.dialogs.answers = {Answer::Yes};
    QTest::keyClick(form.findChild<QTreeWidget*>("LVuser"), Qt::Key_Delete);
    EXPECT_EQ(listed(form), (QStringList{"ADMINISTRATOR", "Jan"}));
    // Row 1 held the deleted operator; the next one moves up into row 1 and is selected there.
    EXPECT_EQ(form.selected_row(), 1);

    w.dialogs.answers = {Answer::Yes};
    form.on_delete();
    EXPECT_EQ(listed(form), QStringList{"ADMINISTRATOR"});
    EXPECT_EQ(form.selected_row(), 0) << "the last remaining row is selected";
    ASSERT_EQ(reload(w).size(), 1u);
    EXPECT_EQ(reload(w)[0].name, "ADMINISTRATOR");
}

TEST(OperatorWindow, ModesShowTheirOwnButtons) {
    test::Workspace w;
    TFlogin form(w.ctx);
    EXPECT_EQ(form.objectName(), "Flogin");
    EXPECT_EQ(form.windowTitle(), "Wybierz operatora");
    const auto hidden = [&](const char* name) { return form.findChild<QWidget*>(name)->isHidden(); };
    // Login mode shows BBok and BBcancel; management mode hides them and shows Ptop and BBclose
    // instead.
    form.open_for_login();
    EXPECT_TRUE(hidden("Ptop"));
    EXPECT_TRUE(hidden("BBclose"));
    EXPECT_FALSE(hidden("BBok"));
    EXPECT_FALSE(hidden("BBcancel"));
    form.open_for_management();
    EXPECT_FALSE(hidden("Ptop"));
    EXPECT_FALSE(hidden("BBclose"));
    EXPECT_TRUE(hidden("BBok"));
    EXPECT_TRUE(hidden("BBcancel"));
    EXPECT_EQ(form.findChild<QToolButton*>("SBdelete")->toolTip(), QString::fromUtf8("usuń operatora (del)"));

    // The Delete key only deletes in management mode.
    store_operators(w, {{"ADMINISTRATOR", "583"}, {"Jan", "j"}});
    TFlogin login(w.ctx);
    login.open_for_login();
    login.select_row(1);
    w.dialogs.answers = {Answer::Yes};
    QTest::keyClick(login.findChild<QTreeWidget*>("LVuser"), Qt::Key_Delete);
    // Not even the confirmation box appears in login mode, and both records remain.
    EXPECT_TRUE(w.dialogs.shown.empty());
    EXPECT_EQ(reload(w).size(), 2u);

    // Showing the window selects the first row again.
    login.show();
    EXPECT_EQ(login.selected_row(), 0);
    login.hide();
}

TEST(Login, ByHandAsksThePasswordUntilItIsRight) {
    test::Workspace w;
    store_operators(w, {{"ADMINISTRATOR", "583"}, {"Jan", "Tajne"}});
    w.ctx.operator_name.clear();
    TFlogin form(w.ctx);
    // modal_handlers act for the user while run_login shows the window modally; the handler's
    // return value reports whether the window ended accepted.
    w.dialogs.modal_handlers.push_back([&](QDialog&) {
        form.on_ok(); // the first row is selected when the window opens
        form.select_row(1);
        form.on_ok(); // cancelled password box: the window stays open
        form.on_ok(); // wrong letter case
        form.on_ok();
        return form.result() == QDialog::Accepted;
    });
    // One input per on_ok call: 111 fails for the administrator, nullopt cancels the box without
    // an error, tajne fails on letter case, and Tajne succeeds.
    w.dialogs.inputs = {QString("111"), std::nullopt, QString("tajne"), QString("Tajne")};
    ASSERT_TRUE(run_login(w.ctx, form, {}));
    EXPECT_EQ(w.ctx.operator_name, "Jan");
    EXPECT_EQ(w.dialogs.errors(),
              (QStringList{QString::fromUtf8("Błędne hasło!"), QString::fromUtf8("Błędne hasło!")}));
    const auto inputs = w.dialogs.texts(BoxKind::Input);
    // Every attempt asks with the same text, the cancelled one included, four in all.
    EXPECT_EQ(inputs, QStringList(4, QString::fromUtf8("Podaj hasło:")));
    ASSERT_EQ(w.dialogs.shown[1].kind, BoxKind::Input);
    EXPECT_EQ(w.dialogs.shown[1].caption, QString::fromUtf8("Hasło"));
    EXPECT_TRUE(w.dialogs.shown[1].masked);
    // Once the window has closed accepted, no login is pending.
    EXPECT_FALSE(form.login_pending());

    // No row selected; Cancel ends the login.
    test::Workspace w2;
    TFlogin form2(w2.ctx);
    w2.dialogs.modal_handlers.push_back([&](QDialog&) {
        form2.select_row(-1);
        form2.on_ok();
        form2.on_cancel();
        return form2.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(run_login(w2.ctx, form2, {}));
    EXPECT_EQ(w2.dialogs.errors(), QStringList{QString::fromUtf8("Nie wybrano żadnego operatora!")});
    EXPECT_EQ(w2.ctx.operator_name, "ADMINISTRATOR") << "unchanged by a cancelled login";
}

TEST(Login, CommandLineParameters) {
    struct Case {
        QStringList args;
        QString error; // empty: none
        bool by_hand;  // the window had to be shown
        QString operator_name;
    };
    // Exactly two arguments log in without the window when name and password match; the name
    // matches in any letter case but is kept as typed. A wrong name or password shows its error,
    // then the window. Any other count opens the window with no error.
    const Case cases[] = {
        {{"Jan", "Tajne"}, "", false, "Jan"},
        {{"administrator", "583"}, "", false, "administrator"}, // the name as typed
        {{"Nobody", "583"}, QString::fromUtf8("Błędny użytkownik: Nobody"), true, "ADMINISTRATOR"},
        {{"Jan", "tajne"}, QString::fromUtf8("Błędne hasło!"), true, "ADMINISTRATOR"},
        {{"Jan"}, "", true, "ADMINISTRATOR"},
        {{"Jan", "Tajne", "x"}, "", true, "ADMINISTRATOR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        test::Workspace w;
        store_operators(w, {{"ADMINISTRATOR", "583"}, {"Jan", "Tajne"}});
        w.ctx.operator_name.clear();
        TFlogin form(w.ctx);
        // By hand: the administrator, first row, with the right password.
        w.dialogs.modal_handlers.push_back([&](QDialog&) {
            form.on_ok();
            return form.result() == QDialog::Accepted;
        });
        w.dialogs.inputs = {QString("583")};
        ASSERT_TRUE(run_login(w.ctx, form, c.args));
        EXPECT_EQ(w.ctx.operator_name, c.operator_name);
        EXPECT_EQ(w.dialogs.errors(), c.error.isEmpty() ? QStringList{} : QStringList{c.error});
        // A Modal box is recorded only when the window had to be shown.
        EXPECT_EQ(w.dialogs.texts(BoxKind::Modal).size(), c.by_hand ? 1 : 0);
    }
}

TEST(Login, OnlyTheExactAdministratorNameHasAllRights) {
    AppSettings restricted;
    restricted.Tylko_admin_usuwa_wazenia_poczatkowe = true;
    restricted.Tylko_admin_usuwa_wazenia_zakonczone = true;
    restricted.Tylko_admin_edytuje_wazenia_zakonczone = true;
    restricted.Tylko_admin_edytuje_klientow = true;
    restricted.Tylko_admin_edytuje_materialy = true;
    restricted.Tylko_admin_edytuje_mase = true;
    // open clears all six settings, while mixed clears only two of them.
    AppSettings open = restricted;
    open.Tylko_admin_usuwa_wazenia_poczatkowe = false;
    open.Tylko_admin_usuwa_wazenia_zakonczone = false;
    open.Tylko_admin_edytuje_wazenia_zakonczone = false;
    open.Tylko_admin_edytuje_klientow = false;
    open.Tylko_admin_edytuje_materialy = false;
    open.Tylko_admin_edytuje_mase = false;
    AppSettings mixed = restricted;
    mixed.Tylko_admin_edytuje_wazenia_zakonczone = false;
    mixed.Tylko_admin_edytuje_materialy = false;

    const OperatorRights all{true, true, true, true, true, true, true};
    struct Case {
        const char* name;
        const AppSettings& settings;
        OperatorRights rights;
    };
    // The first right goes only to the exact name ADMINISTRATOR; a lower-case or space-padded name
    // is an ordinary operator. The other six rights follow the six settings in order: in mixed,
    // clearing the third and fifth settings grants the fourth and sixth rights.
    const Case cases[] = {
        {"ADMINISTRATOR", restricted, all},
        {"administrator", restricted, {false, false, false, false, false, false, false}},
        {"ADMINISTRATOR ", restricted, {false, false, false, false, false, false, false}},
        {"Jan", open, {false, true, true, true, true, true, true}},
        {"Jan", mixed, {false, false, false, true, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole OperatorRights values are compared, so every one of the seven flags must match.
        EXPECT_EQ(operator_rights(c.name, c.settings), c.rights);
    }
}

// Two stations with their operator windows open on one folder: each change is
// made on the file as it is, so nothing one station does is undone by the
// other's older list.
TEST(OperatorManagement, ChangesAtTwoStationsKeepEachOther) {
    test::Workspace w;
    store_operators(w, {{"ADMINISTRATOR", "583"}, {"Ewa", "e"}});
    TFlogin first(w.ctx), second(w.ctx);
    first.open_for_management();
    second.open_for_management();

    w.dialogs.inputs = {QString("Jan"), QString("j")};
    // Each add reads the file again first, so the second station's add keeps the first station's
    // operator, and its list shows both.
    first.on_add();
    w.dialogs.inputs = {QString("Olga"), QString("o")};
    second.on_add();
    EXPECT_EQ(listed(second), (QStringList{"ADMINISTRATOR", "Ewa", "Jan", "Olga"}));
    // The same name taken at the other station meanwhile is refused as existing.
    w.dialogs.inputs = {QString("olga"), QString("x")};
    // The refused add still refreshes the first station's list from the file.
    first.on_add();
    EXPECT_EQ(w.dialogs.errors(), QStringList{QString::fromUtf8("Operator już istnieje!")});
    EXPECT_EQ(listed(first), (QStringList{"ADMINISTRATOR", "Ewa", "Jan", "Olga"}));

    // Ewa deleted at the first station; the second, still listing her, cannot
    // give her a password back to life.
    second.select_row(1);
    // Row 1 is the same operator in both lists before the delete.
    first.select_row(1);
    w.dialogs.answers = {Answer::Yes};
    first.on_delete();
    w.dialogs.inputs = {QString("nowe")};
    // The second station's list still shows the deleted operator at row 1; the change is checked
    // against the file and refused.
    second.on_change_password();
    EXPECT_EQ(w.dialogs.errors().back(),
              QString::fromUtf8("Operator \"Ewa\" został w międzyczasie usunięty na innym stanowisku."));
    QStringList stored;
    for (const OperatorEntry& e : reload(w))
        stored << e.name + u'/' + e.password;
    // The refused change wrote nothing, and the second station's list has been refreshed to match
    // the file.
    EXPECT_EQ(stored, (QStringList{"ADMINISTRATOR/583", "Jan/j", "Olga/o"}));
    EXPECT_EQ(listed(second), (QStringList{"ADMINISTRATOR", "Jan", "Olga"}));
}
