// konfig.ini: the program's settings in the data folder and the installer's
// file in the working directory.
// Invariant: any file is read without fault; the settings it gives, written
// and read again, are the same settings (nothing the program writes is
// dropped for a default at the next start); the company lines are read.

#include "core/app_settings.h"
#include "core/company_info.h"
#include "core/ini_file.h"
#include "fuzz_support.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const QStringList printers{QStringLiteral("PDF"), QStringLiteral("Drukarka biurowa")};
    AppSettings read;
    (void)read_settings(read, fuzz::put_file(QStringLiteral("konfig.ini"), input), printers);

    fuzz::SilentDialogs dialogs;
    const QString written = fuzz::folder() + QStringLiteral("/zapis.ini");
    FUZZ_CHECK(write_settings(read, written, dialogs));
    AppSettings again;
    FUZZ_CHECK(read_settings(again, written, printers));
    FUZZ_CHECK(again == read);

    (void)load_company_info(fuzz::folder());
    (void)IniFile::parse(decode_ini_text(input)).value(QStringLiteral("porty"), QStringLiteral("COM1"));
    return 0;
}
