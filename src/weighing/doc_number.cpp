#include "weighing/doc_number.h"

#include "core/app_context.h"
#include "core/data_file.h"
#include "core/text_util.h"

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

int read_next_doc_number(const QString& path, int counter, int restart_mode, QDate today) {
    const auto lines = read_lines(path);
    if (!lines || lines->isEmpty())
        return counter;
    const auto number = to_integer(lines->at(0).trimmed());
    if (number && *number >= std::numeric_limits<int>::min() && *number <= std::numeric_limits<int>::max())
        counter = int(*number);
    if (lines->size() < 2 || lines->at(1).size() != 10)
        return counter;
    const QString saved = lines->at(1);
    const QString now = date_text(today);
    bool restart = false;
    switch (restart_mode) {
    case restart_daily:
        restart = saved != now;
        break;
    case restart_monthly:
        // Only the month digits: the same month a year later keeps counting.
        restart = saved.mid(5, 2) != now.mid(5, 2);
        break;
    case restart_yearly:
        restart = saved.left(4) != now.left(4);
        break;
    default:
        break;
    }
    return restart ? 1 : counter;
}

void load_next_doc_number(AppContext& ctx) {
    ctx.next_doc_number = read_next_doc_number(ctx.data.nast_dok, ctx.next_doc_number,
                                               ctx.settings.Nowa_numeracja_dokumentu_wagowego, today_of(ctx));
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

bool advance_doc_number(AppContext& ctx) {
    // Wrap instead of overflowing: a counter that ran out starts again.
    ctx.next_doc_number =
        ctx.next_doc_number == std::numeric_limits<int>::max() ? 1 : ctx.next_doc_number + 1;
    return save_next_doc_number(ctx);
}

} // namespace tx
