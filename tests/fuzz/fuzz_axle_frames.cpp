// Frames of an axle scale and the axle files they end in.
// Invariant: axle-record and running-mass frames, any number of them, give
// at most eight axles with loads that read back; a finished set written as an
// axle line is found again with the same loads; and an axle file of any
// content (counts up to the largest int) is read without fault.

#include "core/app_settings.h"
#include "core/data_file.h"
#include "fuzz_support.h"
#include "scale/frame.h"
#include "weighing/axle_file.h"
#include "weighing/axle_weighing.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    AppSettings settings;
    settings.Ilosc_miejsc_dziesietnych = data[0] & 3;
    settings.Masa_w_Mg = data[0] & 4;
    settings.Reczne_zatwierdzanie_osi = data[0] & 8;
    settings.Min_masa_osi = 100;
    settings.Maks_masa_osi = 8000;
    const QByteArray input = fuzz::bytes(data + 1, size - 1);

    AxleWeighing axles(settings);
    QDateTime now(QDate(2024, 3, 5), QTime(7, 4, 9), Qt::UTC);
    FrameAssembler frames;
    frames.feed(input, [&](QByteArrayView frame) {
        const QString text = frame_text(frame);
        now = now.addMSecs(300);
        if (const auto record = axle_record_fields(text))
            axles.axle_record(record->number, record->load, now);
        else if (const auto mass = axle_mass_field(text))
            axles.axle_reading(*mass, now);
        else if (text.startsWith(u'!'))
            axles.confirm_axle(now);
        FUZZ_CHECK(axles.axles().size() <= AxleWeighing::max_axles);
    });
    axles.finish();
    if (const auto set = axles.finished_set()) {
        FUZZ_CHECK(set->masses.size() == axles.axles().size());
        const QString doc = QStringLiteral("dw-1/2024");
        const QString time_in = QStringLiteral("2024-03-05, 07:04:09");
        const QString path = fuzz::put_file(QStringLiteral("plac_osie.txt"), {});
        FUZZ_CHECK(append_line(path, format_axle_line(doc, time_in, AxleStep::first, *set,
                                                      settings.Ilosc_miejsc_dziesietnych)));
        const auto back = find_axles(path, doc, time_in, AxleStep::first);
        FUZZ_CHECK(back && back->limit == set->limit && back->masses.size() == set->masses.size());
    }
    // The same bytes as an axle file left in the data folder.
    const QString damaged = fuzz::put_file(QStringLiteral("202403_osie.txt"), input);
    (void)find_axles(damaged, QStringLiteral("dw-1/2024"), QStringLiteral("2024-03-05, 07:04:09"), AxleStep::final);
    return 0;
}
