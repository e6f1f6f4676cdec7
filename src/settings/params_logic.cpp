/*
 * Checks and applies what the parameters form edits. check_field validates one typed field,
 * refusing values that are malformed or outside the range konfig.ini keeps, and returns the text
 * the field should show. take_over applies a whole new settings set: it refuses or asks about a
 * change of mass unit, closes the ports, swaps in the settings and the document counter, reopens
 * and refreshes through the optional hooks, and saves both. A settings_saved event is published
 * only when both were written.
 */
#include "settings/params_logic.h"

#include "camera/media_camera.h"
#include "settings/unit_switch.h"
#include "core/app_context.h"
#include "core/data_file.h"
#include "core/message_table.h"
#include "core/setting_range.h"
#include "core/text_util.h"
#include "weighing/doc_number.h"

#include <QDir>
#include <algorithm>
#include <limits>

namespace tx::params {

// The index of value in items, or -1 when it is absent; with duplicates, the first one.
int item_of(std::span<const int> items, int value) {
    const auto it = std::ranges::find(items, value);
    return it == items.end() ? -1 : int(it - items.begin());
}

QString mass_text(double mass, int decimals) {
    return format_fixed(mass, decimals);
}

QString time_text(QTime t) {
    return t.toString(QStringLiteral("hh:mm"));
}

std::optional<QTime> typed_time(const QString& text) {
    // Two digits each: "8:45" or "08:4" would be read as another time than typed.
    if (text.size() != 5 || text[2] != u':')
        return std::nullopt;
    // Example: "08:45" gives 8:45, while "25:00" and "07:60" fail QTime::isValid.
    const auto h = to_integer(text.left(2));
    const auto m = to_integer(text.mid(3, 2));
    if (!h || !m || !QTime::isValid(int(*h), int(*m), 0))
        return std::nullopt;
    return QTime(int(*h), int(*m));
}

// The devices of local_capture_devices() first, then each /dev/video* node not already listed, in
// name order.
QStringList capture_devices() {
    QStringList devices = local_capture_devices();
    for (const QString& name :
         QDir(QStringLiteral("/dev"))
             .entryList({QStringLiteral("video*")}, QDir::System | QDir::Files, QDir::Name))
        if (const QString path = QStringLiteral("/dev/") + name; !devices.contains(path))
            devices << path;
    return devices;
}

QStringList camera_items(const QStringList& devices, const QString& stored) {
    // The first item is empty, for no camera; a stored device no longer present is kept as the
    // last item, so it still shows and can be selected.
    QStringList items{QString()};
    items << devices;
    if (!stored.isEmpty() && !devices.contains(stored))
        items << stored;
    return items;
}

QString with_trailing_separator(const QString& folder) {
    // An empty folder stays empty rather than becoming a bare separator.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + QDir::separator();
}

namespace {

FieldCheck refused(const QString& text) {
    return {false, text, {}};
}

// A value konfig.ini would not keep (it would come back as the default at the
// next start) is refused naming the field and the bounds.
std::optional<FieldCheck> out_of_range(double value, const char* key, const char* caption) {
    const auto range = setting_range(key);
    // A key with no known range is accepted.
    if (!range || (value >= range->min && value <= range->max))
        return std::nullopt;
    return refused(QStringLiteral("Błędna wartość! Pole „%1” przyjmuje wartości od %2 do %3.")
                       .arg(QString::fromUtf8(caption), QString::number(range->min), QString::number(range->max)));
}

// A mass as the field rewrites it (and the file stores it): rounded to the decimals.
FieldCheck mass_field(const QString& text, int decimals, const QString& error, const char* key,
                      const char* caption) {
    const auto v = to_number(text);
    if (!v)
        return refused(error);
    // The range is checked on the rounded value: with 0 decimals, 99.6 is tested as 100, the value
    // that will be stored.
    const QString shown = mass_text(*v, decimals);
    // value_or falls back to the typed value if the rounded text does not read back as a number.
    if (auto refusal = out_of_range(to_number(shown).value_or(*v), key, caption))
        return *refusal;
    return {true, {}, shown};
}

} // namespace

FieldCheck check_field(Field field, const QString& text, int decimals, const MessageTable& m) {
    switch (field) {
    case Field::next_doc_number: {
        const auto v = to_integer(text);
        // The counter is an int everywhere it is used; a longer number cannot be kept.
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
            return refused(m.text(u"M_FPARAMS_WRONG_NEXT_WEIGHTDOC_FORMAT"));
        // Accepted as typed, not rewritten.
        return {true, {}, text};
    }
    case Field::autoadd_min:
        return mass_field(text, decimals, m.text(u"M_FPARAMS_AUTOADD_MIN_NOT_NUMERIC"), "Auto_waga_min",
                          "Masa minimalna");
    case Field::autoadd_delta:
        return mass_field(text, decimals, m.text(u"M_FPARAMS_AUTOADD_DELTA_NOT_NUMERIC"), "Auto_waga_delta",
                          "Kryterium stabilizacji (masa)");
    case Field::autoadd_count: {
        const auto v = to_integer(text);
        // Checked against int first, then against the konfig.ini range.
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
            return refused(QStringLiteral("Podaj liczbę całkowitą"));
        if (auto refusal = out_of_range(double(*v), "Auto_waga_ilosc", "Kryterium stabilizacji (ilość)"))
            return *refusal;
        return {true, {}, text};
    }
    case Field::autoadd_time:
        // Both times must be typed as HH:MM exactly; the text is kept as typed.
        if (!typed_time(text))
            return refused(m.text(u"M_FPARAMS_WRONG_AUTOADD_TIME_FORMAT"));
        return {true, {}, text};
    case Field::archive_time:
        if (!typed_time(text))
            return refused(m.text(u"M_FPARAMS_WRONG_ARCHIVE_TIME_FORMAT"));
        return {true, {}, text};
    case Field::min_axle_mass: {
        const auto v = to_number(text);
        if (!v)
            return refused(m.text(u"M_FPARAMS_WRONG_MIN_WHEEL_WEIGHT"));
        // Stored rounded to the decimals, as every mass.
        if (auto refusal = out_of_range(to_number(mass_text(*v, decimals)).value_or(*v), "Min_masa_osi",
                                        "Minimalny nacisk (masa) na jedną oś"))
            return *refusal;
        // The text stays as typed here, unlike the autoadd masses, which come back rounded.
        return {true, {}, text};
    }
    }
    // Reached only for a Field value outside the cases, giving a default-built FieldCheck.
    return {};
}

std::optional<QString> unit_change_refusal(const AppContext& ctx, const AppSettings& next) {
    // Only a change of the Masa_w_Mg flag can be refused here.
    if (next.Masa_w_Mg == ctx.settings.Masa_w_Mg)
        return std::nullopt;
    return unit_switch_refusal(ctx);
}

namespace {

void call(const std::function<void()>& hook) {
    if (hook)
        hook();
}

} // namespace

Outcome take_over(AppContext& ctx, AppSettings next, int next_doc_number, const Hooks& hooks) {
    // A refusal comes before anything changes, so the old settings stay whole.
    if (auto refusal = unit_change_refusal(ctx, next)) {
        ctx.dialogs->error(*refusal);
        return Outcome::refused;
    }
    if (next.Masa_w_Mg != ctx.settings.Masa_w_Mg) {
        // The question is optional; a No stops before switch_mass_unit runs.
        if (const auto question = unit_switch_question(ctx, next);
            question && !ctx.dialogs->ask_yes_no(*question))
            return Outcome::refused;
        if (const auto failure = switch_mass_unit(ctx, next, ctx.clock->now())) {
            ctx.dialogs->error(*failure);
            return Outcome::refused;
        }
    }
    // The unit label reads "Mg" while masses are in megagrams; without them
    // it must not keep that text for kilograms.
    if (!next.Masa_w_Mg && next.Jednostka == u"Mg")
        next.Jednostka = QStringLiteral("kg");

    // The ports close before the settings change and reopen after it, so they open with the new
    // settings.
    call(hooks.close_ports);
    ctx.settings = std::move(next);
    ctx.next_doc_number = next_doc_number;
    call(hooks.reopen_ports);
    call(hooks.refresh_lists);
    call(hooks.release_captured_weight);
    call(hooks.apply_window_settings);

    // A failed save still leaves the new settings in force; the outcome then reports
    // taken_over_not_saved.
    bool saved = true;
    if (!save_next_doc_number(ctx)) {
        ctx.dialogs->error(write_error_text() +
                           QStringLiteral("\rNumer następnego dokumentu ważenia nie został zapamiętany."));
        saved = false;
    }
    // Tried even when the counter failed, so one failure does not keep the settings from being
    // saved.
    if (!write_settings(ctx.settings, ctx.data.konfig, *ctx.dialogs))
        saved = false;
    if (saved) {
        StationEvent e;
        e.kind = StationEvent::Kind::settings_saved;
        e.details = QDir::toNativeSeparators(ctx.data.konfig);
        // Published only after both saves, carrying the konfig path with native separators.
        ctx.publish(e);
    }
    return saved ? Outcome::taken_over : Outcome::taken_over_not_saved;
}

} // namespace tx::params
