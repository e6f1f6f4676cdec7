// The catalogue files: clients, materials, vehicles and their tares, operators.
// Invariant: every line is read without fault, and a record written from a
// line reads back to the same record (the line written the first time comes
// out again); whole files load; an operator record gives back the text it
// was made from.

#include "catalog/client_store.h"
#include "catalog/material_store.h"
#include "catalog/operator_store.h"
#include "catalog/vehicle_store.h"
#include "core/data_file.h"
#include "core/text_util.h"
#include "fuzz_support.h"

using namespace tx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = decode_1250(input);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString client = format_client_record(parse_client_record(line));
        FUZZ_CHECK(format_client_record(parse_client_record(client)) == client);
        const QString vehicle = format_vehicle_record(parse_vehicle_record(line));
        FUZZ_CHECK(format_vehicle_record(parse_vehicle_record(vehicle)) == vehicle);
        const QString tare = format_vehicle_tare_record(parse_vehicle_tare_record(line));
        FUZZ_CHECK(format_vehicle_tare_record(parse_vehicle_tare_record(tare)) == tare);
        if (const auto material = parse_m_record(line)) {
            const QString written = format_m_record(*material, 2);
            const auto again = parse_m_record(written);
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(format_m_record(*again, 2) == written);
        }
    }
    // The vehicle catalogue as its list and the weighing dialog read it: a
    // row the search shows holds the text searched for.
    const QString vehicles = fuzz::put_file(QStringLiteral("pojazdy.txt"), input);
    const QString tares = fuzz::put_file(QStringLiteral("pojazdy_tara.txt"), input);
    forget_vehicle_files();
    const QString probe = text.left(int(size % 7));
    if (const auto list = VehicleList::load(vehicles, tares, upper_pl(probe), 2))
        for (int r = 0; r < list->size() && r < 50; ++r) {
            FUZZ_CHECK(upper_pl(list->line(r)).contains(upper_pl(probe)));
            for (int c = 0; c < VehicleList::column_count; ++c)
                (void)list->text(r, c);
        }
    QStringList drivers;
    client_record client;
    (void)vehicle_details_by_registry(vehicles, probe, QString(), drivers, client);
    const RegistryChoices offered = offered_registries(vehicles, probe);
    for (int i = 0; i < offered.size() && i < 50; ++i)
        FUZZ_CHECK(offered.at(i).startsWith(upper_ascii(probe)));
    (void)find_tare(tares, probe, QString());
    (void)vehicle_line_by_card(vehicles, probe);

    (void)load_client_catalog(fuzz::put_file(QStringLiteral("kontrahent.txt"), input));
    (void)load_material_catalog(fuzz::put_file(QStringLiteral("material.txt"), input));

    for (qsizetype at = 0; at + operator_record_size <= input.size(); at += operator_record_size) {
        const QString name = unscramble_operator_record(input.mid(at, operator_record_size));
        FUZZ_CHECK(name.size() <= operator_text_max);
    }
    const QString operator_text = text.left(operator_text_max);
    const QByteArray record = scramble_operator_text(operator_text);
    FUZZ_CHECK(record.size() == operator_record_size);
    FUZZ_CHECK(unscramble_operator_record(record) == decode_1250(encode_1250(operator_text)));
    return 0;
}
