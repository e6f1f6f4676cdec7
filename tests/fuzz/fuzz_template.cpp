// Report templates in szablon.txt.
// Invariant: any file is read without fault; every template it lists is
// found, and a template written from what was found reads back the same.

#include "core/data_file.h"
#include "fuzz_support.h"
#include "report/template_rules.h"

using namespace tx;
using namespace tx::report;

namespace {
bool same(const ReportTemplate& a, const ReportTemplate& b) {
    return a.name == b.name && a.description == b.description && a.header1 == b.header1 &&
           a.header2 == b.header2 && a.materials == b.materials && a.clients == b.clients;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto lines = read_lines(fuzz::put_file(QStringLiteral("szablon.txt"), fuzz::bytes(data, size)));
    FUZZ_CHECK(lines.has_value());
    for (const TemplateRow& row : template_rows(*lines)) {
        const auto found = find_template(*lines, row.name);
        FUZZ_CHECK(found.has_value());
        const QStringList written = template_lines(*found);
        const auto again = find_template(written, found->name);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(same(*again, *found));
    }
    return 0;
}
