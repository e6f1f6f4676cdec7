// The interface translation on a small window with one control of each kind.

#include "core/data_file.h"
#include "ui/input_box.h"
#include "ui/translation.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// Readable failure output for texts.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace Qt::StringLiterals;

namespace tx::ui {
namespace {

// A window with its controls registered under section "Fsample".
struct Sample {
    std::unique_ptr<QDialog> window = std::make_unique<QDialog>();
    QLabel* Lname = named(new QLabel(QStringLiteral("Nazwa:"), window.get()), "Lname");
    QPushButton* BBok = named(new QPushButton(QStringLiteral("Zatwierdź"), window.get()), "BBok");
    QTreeWidget* LVlist = named(new QTreeWidget(window.get()), "LVlist");
    QComboBox* CBkind = named(new QComboBox(window.get()), "CBkind");
    QTabWidget* tabs = new QTabWidget(window.get());
    QWidget* TSpage = named(new QWidget, "TSpage");
    QGroupBox* RGport = named(new QGroupBox(QStringLiteral("Port"), window.get()), "RGport");
    QRadioButton* off = nullptr;
    // A dialog of the window registers its own keys: its button is not the window's.
    QDialog* child = new QDialog(window.get());
    QPushButton* child_ok = named(new QPushButton(QStringLiteral("OK"), child), "BBok");

    Sample() {
        window->setWindowTitle(QStringLiteral("Próbka"));
        BBok->setToolTip(QStringLiteral("Zapisz zmiany"));
        LVlist->setHeaderLabels({QStringLiteral("Kod"), QStringLiteral("Nazwa")});
        CBkind->addItems({QStringLiteral("wydanie"), QStringLiteral("przyjęcie")});
        tabs->addTab(TSpage, QStringLiteral("Strona"));
        new QRadioButton(QStringLiteral("COM1"), RGport);
        off = new QRadioButton(QStringLiteral("wyłącz"), RGport);
        WindowTexts(window.get(), "Fsample")
            .keys({"Caption", "Lname", "BBok", "BBok_hint", "LVlist.Columns[1]", "CBkind.Items[1]", "TSpage",
                   "RGport", "RGport.Items[1]"});
    }
    QStringList texts() const {
        return {window->windowTitle(),
                Lname->text(),
                BBok->text(),
                BBok->toolTip(),
                LVlist->headerItem()->text(1),
                CBkind->itemText(1),
                tabs->tabText(0),
                RGport->title(),
                off->text()};
    }
    template <class W> static W* named(W* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
};

const QStringList polish{"Próbka",    "Nazwa:", "Zatwierdź", "Zapisz zmiany", "Nazwa",
                         "przyjęcie", "Strona", "Port",      "wyłącz"};

struct TranslationTest : ::testing::Test {
    QTemporaryDir dir;
    int files = 0;
    // Each text in a file of its own, so the change check never hides it.
    QString write(const QString& text) {
        const QString path = dir.filePath(QStringLiteral("tr_i_en_%1.ini").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encode_1250(QString(text).replace(u'\n', QStringLiteral("\r\n"))));
        return path;
    }
    InterfaceTexts& texts() { return InterfaceTexts::instance(); }
};

TEST_F(TranslationTest, EveryKindOfKeyIsTranslatedAndAMissingFileRestoresPolish) {
    texts().apply_file(dir.filePath(QStringLiteral("none.ini")));
    Sample s;
    EXPECT_EQ(s.texts(), polish);
    texts().apply_file(
        write(u"[Fsample]\nCaption=Sample\nLname=Name:\nBBok=Save\nBBok_hint=Save the changes\n"
              u"LVlist.Columns[1]=Name\nCBkind.Items[1]=receipt\nTSpage=Page\nRGport=Port\n"
              u"RGport.Items[1]=off\n"_s));
    EXPECT_EQ(s.texts(), QStringList({"Sample", "Name:", "Save", "Save the changes", "Name", "receipt",
                                      "Page", "Port", "off"}));
    EXPECT_EQ(s.child_ok->text(), "OK");
    // The built-in text is kept: without the file the window is Polish again.
    texts().apply_file(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(s.texts(), polish);
}

TEST_F(TranslationTest, ReadingRules) {
    Sample s;
    const struct {
        const char16_t* file;
        const char* name;
    } cases[] = {
        {u"[Fsample]\nLname=Name:\n", "Name:"},
        {u"[Fsample]\nLname=\n", ""},                         // present but empty: empty caption
        {u"[Fsample]\nLname=\"  Quoted  \"\n", "  Quoted  "}, // one pair of quotes removed
        {u"[Fsample]\nLname='Single'\n", "Single"},
        {u"[fSAMPLE]\nlNAME=Any case\n", "Any case"},              // names in other letter case
        {u"[Fsample]\n  Lname  =   padded   \n", "padded"},        // blanks trimmed
        {u"[Fsample]\nLname=a=b\n", "a=b"},                        // the first "=" separates
        {u"[Fother]\nLname=Other\n", "Nazwa:"},                    // another section: built-in text
        {u"[Fsample]\nLname=Pierwsza\nLname=Druga\n", "Pierwsza"}, // the first occurrence wins
        {u"[Fsample]\nLname=Zażółć\n", "Zażółć"},                  // code page 1250
    };
    for (const auto& c : cases) {
        texts().apply_file(write(QString::fromUtf16(c.file)));
        EXPECT_EQ(s.Lname->text(), QString::fromUtf8(c.name)) << QString::fromUtf16(c.file).toStdString();
    }
    texts().apply_file(write(u"[Fsample]\nLname="_s + QString(3000, u'x') + u"\n"_s));
    EXPECT_EQ(s.Lname->text().size(), 2047);
}

// A translated text is shown as typed: a picture named in it is never loaded
// (a label taking it for rich text would read the file; /dev/zero never ends).
TEST_F(TranslationTest, TextsAreNeverTakenForRichText) {
    QImage big(3000, 3000, QImage::Format_RGB32);
    big.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("duzy.png"));
    ASSERT_TRUE(big.save(picture));
    Sample s;
    auto* later = new QLabel(s.window.get()); // filled by the window's own code
    const QString hostile = QStringLiteral("<img src=\"%1\">").arg(picture);
    texts().apply_file(write(u"[Fsample]\nLname="_s + hostile + u"\nBBok_hint="_s + hostile + u"\n"_s));
    EXPECT_EQ(s.Lname->text(), hostile);
    EXPECT_EQ(s.Lname->textFormat(), Qt::PlainText);
    EXPECT_LT(s.Lname->sizeHint().width(), 1000);
    EXPECT_FALSE(s.BBok->toolTip().contains(u"<img"_s)) << s.BBok->toolTip().toStdString();
    EXPECT_TRUE(s.BBok->toolTip().contains(u"&lt;img"_s));
    WindowTexts(s.window.get(), "Fsample");
    later->setText(hostile);
    EXPECT_LT(later->sizeHint().width(), 1000);
}

TEST_F(TranslationTest, TheFileIsReadAgainOnlyWhenItChanged) {
    Sample s;
    const QString path = write(u"[Fsample]\nLname=One\n"_s);
    texts().apply_file(path);
    const int reads = texts().reads();
    // A text changed by the program is set again even when the file is not read.
    s.Lname->setText(QStringLiteral("changed"));
    texts().apply_file(path);
    EXPECT_EQ(texts().reads(), reads);
    EXPECT_EQ(s.Lname->text(), "One");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Fsample]\r\nLname=Second\r\n");
    f.close();
    texts().apply_file(path);
    EXPECT_EQ(texts().reads(), reads + 1);
    EXPECT_EQ(s.Lname->text(), "Second");

    // The same size, only a later time.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Fsample]\r\nLname=Third!\r\n");
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    f.close();
    texts().apply_file(path);
    EXPECT_EQ(texts().reads(), reads + 2);
    EXPECT_EQ(s.Lname->text(), "Third!");

    QFile::remove(path);
    texts().apply_file(path);
    EXPECT_EQ(texts().reads(), reads + 3);
    EXPECT_EQ(s.Lname->text(), "Nazwa:");
}

TEST_F(TranslationTest, AWindowBuiltLaterIsTranslatedAtOnceAndAClosedOneIsForgotten) {
    texts().apply_file(write(u"[Finput]\nBBok=Fine\nBBcancel=Cancel\n[Fsample]\nLname=Name:\n"_s));
    {
        TFinput box;
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("BBok"))->text(), "Fine");
        EXPECT_EQ(box.findChild<QPushButton*>(QStringLiteral("BBcancel"))->text(), "Cancel");
        EXPECT_TRUE(texts().known_keys().contains("Finput\tBBok"));
    }
    EXPECT_FALSE(texts().known_keys().contains("Finput\tBBok"));
    auto s = std::make_unique<Sample>();
    EXPECT_EQ(s->Lname->text(), "Name:");
    s.reset();
    texts().apply_file(write(u"[Fsample]\nLname=Again\n"_s)); // no window left to set
    EXPECT_FALSE(texts().known_keys().contains("Fsample\tLname"));
}

TEST_F(TranslationTest, AKeyWithoutItsControlIsReported) {
    QDialog window;
    WindowTexts(&window, "Fsample").keys({"Lmissing", "LVmissing.Columns[0]"});
    EXPECT_TRUE(texts().unresolved_keys().contains("Fsample\tLmissing"));
    EXPECT_TRUE(texts().unresolved_keys().contains("Fsample\tLVmissing.Columns[0]"));
}

} // namespace
} // namespace tx::ui

// A translation file that is there but cannot be opened is not taken as read:
// the texts in use stay and the next activation tries again.
TEST(FileStamp, AFileThatCannotBeOpenedIsTriedAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tr_i_en.ini"));
    tx::ui::FileStamp stamp;
    EXPECT_TRUE(stamp.changed(path)); // first call: no file yet
    ASSERT_TRUE(QDir().mkdir(path));  // there, but no file to open
    EXPECT_FALSE(stamp.changed(path));
    EXPECT_FALSE(stamp.changed(path));
    ASSERT_TRUE(QDir().rmdir(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Fweight]\nCaption=Weighing\n");
    f.close();
    EXPECT_TRUE(stamp.changed(path));
    EXPECT_FALSE(stamp.changed(path));
}
