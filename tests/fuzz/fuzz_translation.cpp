// The translation files tr_i_en.ini and tr_m_en.ini of the data folder.
// Invariant: any file is read without fault, and every text taken from it is
// bounded (a line of any length gives at most 2047 characters).

#include "core/message_table.h"
#include "fuzz_support.h"
#include "ui/translation.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    // A name of its own each time: the texts are read again only for a file
    // that changed, and two inputs may share size and time.
    static int run = 0;
    const QString name = QStringLiteral("tr_i_en_%1.ini").arg(++run);
    const QString path = fuzz::put_file(name, input);
    ui::InterfaceTexts& texts = ui::InterfaceTexts::instance();
    texts.apply_file(path);
    QFile::remove(path);
    for (const char* key : {"Caption", "BBok", "Lname", "LVlast.Columns[0]", "BBok_hint"})
        FUZZ_CHECK(texts.text(QStringLiteral("Fmain"), QString::fromLatin1(key), {}).size() <= 2047);

    MessageTable messages;
    messages.load(fuzz::put_file(QStringLiteral("tr_m_en.ini"), input));
    for (const char* key : {"M_FMAIN_NONE_WEIGHT2", "M_FREPORT_NO_RESULTS", "M_FWEIGHT_NONE"})
        FUZZ_CHECK(messages.text(QString::fromLatin1(key)).size() <= 2047);
    return 0;
}
