/*
 * Checks for, asks about and carries out a switch of the mass unit between kg and Mg, with the
 * data folder as the only shared state. unit_switch_refusal blocks the switch while vehicles are
 * on site or automatic captures wait. unit_switch_question builds the confirmation text from the
 * files and from a converted copy of the settings. switch_mass_unit then takes the folder lock,
 * repeats the refusal check, rewrites material.txt, records the switch, and only then converts the
 * axle limits of the caller's settings. Any failure returns an error text and leaves the materials
 * and the settings in the old unit.
 */
#include "settings/unit_switch.h"

#include "catalog/material_store.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"
#include "core/unit_history.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace tx::params {

namespace {

// Finished weighings are month files in the data folder; only a non-empty one counts.
bool finished_weighings_exist(const DataFolder& data) {
    // The glob below also lets through names like "abcdef.txt", so this pattern insists on exactly
    // six digits, e.g. "123456.txt".
    static const QRegularExpression month_file(QStringLiteral("^\\d{6}\\.txt$"));
    const QFileInfoList files =
        QDir(data.folder).entryInfoList({QStringLiteral("??????.txt")}, QDir::Files | QDir::Readable);
    for (const QFileInfo& f : files)
        if (month_file.match(f.fileName()).hasMatch() && f.size() > 0)
            return true;
    return false;
}

// A material's masses and prices in the other unit; the gross price is
// worked out anew from the net one, as the catalogue always does.
m_record material_in_unit(m_record m, bool to_mg) {
    // There are only two units, so the source is always the other one.
    const bool from_mg = !to_mg;
    m.stock = convert_mass(m.stock, from_mg, to_mg);
    m.norm = convert_mass(m.norm, from_mg, to_mg);
    // Formatting to two decimals and parsing back rounds the converted price to the grosz; text
    // that does not parse becomes 0.
    m.price_net = to_number(format_fixed(convert_unit_price(m.price_net, from_mg, to_mg), 2)).value_or(0);
    // The gross price comes from the already rounded net price, so both agree as if the catalogue
    // had computed them.
    m.price_gross = to_number(gross_price_text(m.price_net, vat_percent(m.vat))).value_or(0);
    return m;
}

// The new material.txt lines; lines that do not read as a material stay as they are.
QStringList materials_in_unit(const QStringList& lines, bool to_mg, int mass_decimals) {
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        // Empty lines are kept without parsing, so the output has exactly as many lines as the
        // input.
        const auto m = line.isEmpty() ? std::nullopt : parse_m_record(line);
        out << (m ? format_m_record(material_in_unit(*m, to_mg), mass_decimals) : line);
    }
    return out;
}

// QString::number gives the shortest form of the value, e.g. 11.5 becomes "11.5" followed by the
// unit name.
QString axle_limit_text(double v, bool mg) {
    return QString::number(v) + u' ' + unit_name(mg);
}

} // namespace

// Both files are read as they are at the call; vehicles on site are checked first, so their
// message wins when both files have lines.
std::optional<QString> unit_switch_refusal(const AppContext& ctx) {
    if (count_nonempty_lines(ctx.data.plac) > 0)
        return QStringLiteral(
            "Nie można zmienić jednostki masy, gdy na placu są pojazdy!\r"
            "Masy ważeń początkowych zapisano w dotychczasowej jednostce i po zmianie zostałyby odczytane "
            "w innej.\rZakończ lub usuń ważenia początkowe, a potem zmień to ustawienie.");
    if (count_nonempty_lines(ctx.data.auto_waga) > 0)
        return QStringLiteral(
            "Nie można zmienić jednostki masy, gdy czekają ważenia zapisane automatycznie!\r"
            "Ich masy zapisano w dotychczasowej jednostce.\r"
            "Wykorzystaj je lub usuń (\"Zapisane ważenia\"), a potem zmień to ustawienie.");
    return std::nullopt;
}

void convert_unit_thresholds(AppSettings& next, bool from_mg) {
    // `next` already holds the target unit; the caller passes the unit the limits are still
    // written in.
    const bool to_mg = next.Masa_w_Mg;
    if (from_mg == to_mg)
        return;
    // The limit stays a whole number, as it is kept; towards Mg it is rounded
    // down, so a load over the old limit is still marked.
    const double limit = convert_mass(next.Maks_masa_osi, from_mg, to_mg);
    // The small epsilon keeps a quotient that lands just under a whole number from flooring one
    // too low. For example, if 11500 kg converts to 11.5 Mg it floors to 11; towards kg a value of
    // 11 becomes 11000 through lround.
    next.Maks_masa_osi = int(to_mg ? std::floor(limit + 1e-9) : std::lround(limit));
    // The minimum is kept as a fractional number and needs no rounding.
    next.Min_masa_osi = convert_mass(next.Min_masa_osi, from_mg, to_mg);
}

std::optional<QString> unit_switch_question(const AppContext& ctx, const AppSettings& next) {
    const bool to_mg = next.Masa_w_Mg;
    const bool from_mg = ctx.settings.Masa_w_Mg;
    if (to_mg == from_mg)
        return std::nullopt;
    // No question is asked when nothing stored would be read differently or converted.
    const bool weighings = finished_weighings_exist(ctx.data);
    const bool materials = count_nonempty_lines(ctx.data.material) > 0;
    if (!weighings && !materials)
        return std::nullopt;
    const QString from = unit_name(from_mg), to = unit_name(to_mg);
    // The preview runs on a copy through the same conversion the switch uses, so the numbers shown
    // are the ones that will be saved.
    AppSettings converted = next;
    convert_unit_thresholds(converted, from_mg);
    QString text = QStringLiteral("Zmiana jednostki masy z %1 na %2.\r").arg(from, to);
    if (weighings)
        text += QStringLiteral("Zapisane ważenia i tary pojazdów pozostaną w %1: raporty, raporty wg szablonu, "
                               "karty odpadów, stany magazynowe i ponowne wydruki przeliczą je na %2.\r")
                    .arg(from, to);
    text += QStringLiteral("Zostaną przeliczone na %1:").arg(to);
    if (materials)
        text += QStringLiteral(" stany i masy minimalne materiałów oraz ich ceny (zł/%1 na zł/%2, "
                               "zaokrąglone do grosza);")
                    .arg(from, to);
    // The axle limits are always listed, because whenever a question is asked they are converted.
    text += QStringLiteral(" maksymalny nacisk na oś (%1 na %2) i minimalny nacisk na oś (%3 na %4).\r")
                .arg(axle_limit_text(next.Maks_masa_osi, from_mg),
                     axle_limit_text(converted.Maks_masa_osi, to_mg),
                     axle_limit_text(next.Min_masa_osi, from_mg),
                     axle_limit_text(converted.Min_masa_osi, to_mg));
    text += QStringLiteral("Czy zmienić jednostkę masy?");
    return text;
}

std::optional<QString> switch_mass_unit(AppContext& ctx, AppSettings& next, const QDateTime& now) {
    const bool from_mg = ctx.settings.Masa_w_Mg;
    const bool to_mg = next.Masa_w_Mg;
    if (from_mg == to_mg)
        return std::nullopt;
    // Every decision from the files as they are now, and no other station
    // writing between the check, the materials and the record of the switch.
    const DataLock lock(ctx.data.folder);
    if (!lock)
        return write_error_text();
    // The check is repeated under the lock because the files may have gained lines since the
    // question was asked.
    if (auto refusal = unit_switch_refusal(ctx))
        return refusal;
    const auto before = read_lines(ctx.data.material);
    // A material file that does not exist means no materials; one that exists but cannot be read
    // stops the switch.
    if (!before && QFileInfo::exists(ctx.data.material))
        return QStringLiteral("Błąd odczytu pliku: ") + QDir::toNativeSeparators(ctx.data.material);
    const bool has_materials = before && !before->isEmpty();
    // The decimals come from `next`, since the materials are written for the new settings.
    if (has_materials &&
        !write_lines_atomic(ctx.data.material,
                            materials_in_unit(*before, to_mg, next.Ilosc_miejsc_dziesietnych)))
        return write_error_text();
    if (!record_unit_switch(ctx.data, now, to_mg)) {
        // Without the record the materials must stay in the unit the weighings are read in.
        if (has_materials)
            (void)write_lines_atomic(ctx.data.material, *before);
        return write_error_text();
    }
    // The limits are converted last, so on any earlier return `next` still holds the old values.
    convert_unit_thresholds(next, from_mg);
    return std::nullopt;
}

} // namespace tx::params
