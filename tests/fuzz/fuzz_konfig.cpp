// konfig.ini: the program's settings in the data folder and the installer's
// file in the working directory.
// Invariant: any file is read without fault, and what the program writes
// reads back to the settings it wrote: after the first write (which stores
// masses with the set decimals and texts on one line), writing and reading
// again changes nothing, so no value is dropped for a default at the next
// start. The company lines are read without fault.

#include "core/app_settings.h"
#include "core/company_info.h"
#include "core/data_file.h"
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
    const auto first = read_lines(written);
    AppSettings stored;
    FUZZ_CHECK(read_settings(stored, written, printers));
    FUZZ_CHECK(write_settings(stored, written, dialogs));
    FUZZ_CHECK(read_lines(written) == first);

    (void)load_company_info(fuzz::folder());
    (void)IniFile::parse(decode_ini_text(input)).value(QStringLiteral("porty"), QStringLiteral("COM1"));
    return 0;
}
