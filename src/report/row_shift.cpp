/*
 * Moves row numbers in reference text down by one when a row is inserted. shifted_refs parses each
 * space-separated cell or range of one sheet and rebuilds it. shifted_formula scans a formula one
 * character at a time and works out which sheet each reference belongs to through the `named`,
 * `naming`, `range_sheet` and `in_range` state. It rewrites only the row digits of references that
 * are on the target sheet. The two helpers in the anonymous namespace do the digit rewriting for
 * single cells and for whole-row numbers.
 */
#include "report/row_shift.h"

#include "report/cell_ref.h"

#include <QRegularExpression>
#include <QStringList>

namespace tx::report {

// Items that do not parse as a range are kept as written, and the rest are rebuilt from the parsed
// positions. For an insert at row 5, a range running from row 4 to row 7 keeps its start and ends
// at row 8. Items are joined with single spaces, so repeated spaces are not kept.
QString shifted_refs(const QString& refs, int row) {
    QStringList out;
    for (const QString& ref : refs.split(u' ', Qt::SkipEmptyParts)) {
        auto r = parse_range(ref);
        if (!r) {
            out << ref;
            continue;
        }
        if (r->first.row >= row)
            ++r->first.row;
        if (r->last.row >= row)
            ++r->last.row;
        const QString a = cell_name(r->first.row, r->first.column);
        const QString b = cell_name(r->last.row, r->last.column);
        out << (ref.contains(u':') ? a + u':' + b : a);
    }
    return out.join(u' ');
}

namespace {

bool word_char(QChar c) {
    return c.isLetterOrNumber() || c == u'$' || c == u'_' || c == u'.';
}

// "A5", "$A$5" with its row moved when it is `row` or below.
QString moved_cell(const QString& token, int row) {
    const auto pos = parse_cell_name(token);
    if (!pos || pos->row < row)
        return token;
    // Only the trailing digits are replaced, so the column letters and any "$" marks stay. With
    // row 5, "$A$5" gives "$A$6", while "A4" is returned unchanged because its row is above the
    // insert.
    qsizetype digits_at = token.size();
    while (digits_at > 0 && token[digits_at - 1].isDigit())
        --digits_at;
    return token.left(digits_at) + QString::number(pos->row + 1);
}

// A whole-row number ("5", "$5") of a range such as "$1:$3".
QString moved_row_number(const QString& token, int row) {
    const bool dollar = token.startsWith(u'$');
    // The regex in shifted_formula guarantees digits after the optional "$". With row 3, "$5"
    // becomes "$6" and "2" stays as it is.
    const int n = QStringView(token).mid(dollar ? 1 : 0).toInt();
    return n >= row ? (dollar ? QStringLiteral("$") : QString()) + QString::number(n + 1) : token;
}

} // namespace

QString shifted_formula(const QString& f, const RowInsert& insert, const QString& home) {
    // Matches a whole-row range such as "1:3" or "$1:$3" starting exactly at the scan position.
    // The lookahead rejects a match followed by a word character, "." or "(", so digits that
    // belong to a longer number or name are not taken.
    static const QRegularExpression row_range(QStringLiteral(R"(\G(\$?\d+):(\$?\d+)(?![\w.(]))"));
    QString out;
    const qsizetype n = f.size();
    // The sheet a reference at this point belongs to: the one just named
    // before "!", or, after the ":" of a range, that of the range's start.
    QString named;
    bool naming = false;
    QString range_sheet;
    bool in_range = false;
    auto on_target = [&](const QString& sheet) { return sheet.compare(insert.sheet, Qt::CaseInsensitive) == 0; };
    for (qsizetype i = 0; i < n;) {
        const QChar ch = f[i];
        // An unterminated text runs to the end of the formula and ends the loop. A doubled quote
        // closes one text and opens the next, so both are copied unchanged.
        if (ch == u'"') { // a text: "" inside it is a quote
            qsizetype j = i + 1;
            while (j < n && f[j] != u'"')
                ++j;
            out += f.mid(i, j + 1 - i);
            i = j + 1;
            naming = in_range = false;
            continue;
        }
        if (ch == u'\'') { // a quoted sheet name: '' inside it is a quote
            qsizetype j = i + 1;
            QString name;
            for (; j < n; ++j) {
                if (f[j] == u'\'') {
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        name += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                name += f[j];
            }
            out += f.mid(i, j + 1 - i);
            i = j + 1;
            // The quoted name applies only when "!" follows it; otherwise it is copied as plain
            // text and no sheet is pending.
            naming = i < n && f[i] == u'!';
            named = name;
            continue;
        }
        // A character right after a name or number character continues that token, so it is never
        // the start of a new reference: for example, the digits in "A15".
        const bool after_word = i > 0 && word_char(f[i - 1]) && f[i - 1] != u'$';
        if (ch == u'!' && naming) {
            out += ch;
            ++i;
            continue;
        }
        // Example: in "Karta!A5:B7", A5 takes Karta from `named`. B7 is reached through the ":"
        // with in_range still set, so it takes Karta from range_sheet.
        const QString sheet = naming ? named : in_range ? range_sheet : home;
        if (!after_word && (ch.isDigit() || ch == u'$')) {
            // The match is anchored at i. A number directly after ":" is not treated as a range
            // start, so the end of one range is not read again as a new whole-row range.
            if (const auto m = row_range.match(f, i, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption);
                m.hasMatch() && (i == 0 || f[i - 1] != u':')) {
                const bool move = !sheet.isEmpty() && on_target(sheet);
                out += move ? moved_row_number(m.captured(1), insert.row) + u':' +
                                  moved_row_number(m.captured(2), insert.row)
                            : m.captured(0);
                i += m.capturedLength();
                naming = in_range = false;
                continue;
            }
        }
        if (after_word || !(ch.isLetter() || ch == u'$' || ch == u'_')) {
            out += ch;
            ++i;
            // in_range survives only the single ":" that follows a range's first cell; any other
            // character ends it.
            in_range = ch == u':' && in_range;
            naming = false;
            continue;
        }
        qsizetype j = i;
        while (j < n && word_char(f[j]))
            ++j;
        const QString token = f.mid(i, j - i);
        i = j;
        if (i < n && f[i] == u'!') { // a sheet's name
            out += token;
            named = token;
            naming = true;
            continue;
        }
        // A token followed by "(" is a function call. It stays unchanged even when its name could
        // also read as a cell name.
        const bool is_call = i < n && f[i] == u'(';
        const bool is_cell = !is_call && parse_cell_name(token).has_value();
        out += is_cell && !sheet.isEmpty() && on_target(sheet) ? moved_cell(token, insert.row) : token;
        naming = false;
        // A cell followed by ":" starts a range whose end is on the same sheet.
        in_range = is_cell && i < n && f[i] == u':';
        range_sheet = sheet;
    }
    return out;
}

} // namespace tx::report
