#include "weighing/doc_number.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/data_lock.h"
#include "core/text_util.h"

#include <algorithm>
#include <limits>

namespace tx {

namespace {
QString date_text(QDate d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate today_of(const AppContext& ctx) {
    return ctx.clock ? ctx.clock->now().date() : QDate::currentDate();
}

// Replaces the first occurrence of `placeholder`, whatever its letter case.
void replace_first(QString& text, QStringView placeholder, const QString& value) {
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}
} // namespace

namespace {

// Whether a counter saved on `saved` (yyyy-MM-dd) starts again at 1 on `today`.
// A date that is not 10 characters long disables the restart.
bool restart_due(const QString& saved, int restart_mode, QDate today) {
    if (saved.size() != 10)
        return false;
    const QString now = date_text(today);
    switch (restart_mode) {
    case restart_daily:
        return saved != now;
    case restart_monthly:
        // Only the month digits: the same month a year later keeps counting.
        return saved.mid(5, 2) != now.mid(5, 2);
    case restart_yearly:
        return saved.left(4) != now.left(4);
    default:
        return false;
    }
}

// Wrap instead of overflowing: a counter that ran out starts again.
int after(int counter) {
    return counter == std::numeric_limits<int>::max() ? 1 : counter + 1;
}

// The counter for a new document now: the file's, or this station's own when
// it could not be saved and is ahead of the file.
int current_counter(const AppContext& ctx, QDate today) {
    const int mode = ctx.settings.Nowa_numeracja_dokumentu_wagowego;
    int counter = read_next_doc_number(ctx.data.nast_dok, ctx.next_doc_number, mode, today);
    if (ctx.next_doc_number_unsaved_on.isValid()) {
        const int unsaved =
            restart_due(date_text(ctx.next_doc_number_unsaved_on), mode, today) ? 1 : ctx.next_doc_number;
        counter = std::max(counter, unsaved);
    }
    return counter;
}

} // namespace

int read_next_doc_number(const QString& path, int counter, int restart_mode, QDate today) {
    const auto lines = read_lines(path);
    if (!lines || lines->isEmpty())
        return counter;
    const auto number = to_integer(lines->at(0).trimmed());
    if (number && *number >= std::numeric_limits<int>::min() && *number <= std::numeric_limits<int>::max())
        counter = int(*number);
    if (lines->size() < 2)
        return counter;
    return restart_due(lines->at(1), restart_mode, today) ? 1 : counter;
}

void load_next_doc_number(AppContext& ctx) {
    ctx.next_doc_number = current_counter(ctx, today_of(ctx));
}

QString format_doc_number(const QString& pattern, int counter, const QDateTime& t) {
    QString text = pattern;
    const QDate d = t.date();
    replace_first(text, u"%n%", QString::number(counter));
    replace_first(text, u"%y%", QStringLiteral("%1").arg(d.year(), 4, 10, QChar(u'0')));
    replace_first(text, u"%m%", QStringLiteral("%1").arg(d.month(), 2, 10, QChar(u'0')));
    replace_first(text, u"%d%", QStringLiteral("%1").arg(d.day(), 2, 10, QChar(u'0')));
    return text;
}

QString format_doc_number(const AppContext& ctx, const QDateTime& t) {
    return format_doc_number(ctx.settings.Format_dokumentu_wagowego, ctx.next_doc_number, t);
}

bool write_next_doc_number(const QString& path, int counter, QDate today) {
    return write_lines_atomic(path, {QString::number(counter), date_text(today)});
}

bool save_next_doc_number(const AppContext& ctx) {
    return write_next_doc_number(ctx.data.nast_dok, ctx.next_doc_number, today_of(ctx));
}

std::optional<TakenDocNumber> take_doc_number(AppContext& ctx) {
    const DataLock lock(ctx.data.folder);
    if (!lock)
        return std::nullopt;
    const QDate today = today_of(ctx);
    const int number = current_counter(ctx, today);
    ctx.next_doc_number = after(number);
    const bool saved = write_next_doc_number(ctx.data.nast_dok, ctx.next_doc_number, today);
    ctx.next_doc_number_unsaved_on = saved ? QDate() : today;
    return TakenDocNumber{number, saved};
}

void return_doc_number(AppContext& ctx, int number) {
    const DataLock lock(ctx.data.folder);
    if (!lock)
        return; // a gap in the numbers, never a number twice
    const QDate today = today_of(ctx);
    if (current_counter(ctx, today) != after(number))
        return;
    ctx.next_doc_number = number;
    if (write_next_doc_number(ctx.data.nast_dok, number, today))
        ctx.next_doc_number_unsaved_on = QDate();
    else if (ctx.next_doc_number_unsaved_on.isValid())
        ctx.next_doc_number_unsaved_on = today;
}

} // namespace tx
