#include "core/text_util.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>


namespace tx {

QStringView field_view(QStringView line, int n) {
    qsizetype start = 0;
    for (int i = 0; i < n; ++i) {
        qsizetype tab = line.indexOf(u'\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    qsizetype end = line.indexOf(u'\t', start);
    if (end < 0)
        end = line.size();
    return line.mid(start, end - start);
}

QString get_field(QStringView line, int n) {
    return field_view(line, n).toString();
}

QString pop_field(QString& line) {
    qsizetype tab = line.indexOf(u'\t');
    QString field;
    if (tab < 0) {
        field = line;
        line.clear();
    } else {
        field = line.left(tab);
        line.remove(0, tab + 1);
    }
    return field;
}

QString trim_blanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b).toString();
}

QString remove_spaces(const QString& s) {
    QString r = s;
    r.remove(u' ');
    return r;
}

namespace {

// The Polish letters of code page 1250 that upper_pl changes: small, capital.
constexpr std::pair<char16_t, char16_t> polish_letters[] = {
    {u'ą', u'Ą'}, {u'ć', u'Ć'}, {u'ę', u'Ę'}, {u'ł', u'Ł'}, {u'ń', u'Ń'},
    {u'ó', u'Ó'}, {u'ś', u'Ś'}, {u'ź', u'Ź'}, {u'ż', u'Ż'},
};

} // namespace

char16_t upper_pl_char(char16_t c) {
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    for (auto [small, capital] : polish_letters)
        if (c == small)
            return capital;
    return c;
}

QString upper_pl(QStringView s) {
    QString out(s.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = reinterpret_cast<const char16_t*>(s.utf16());
    for (qsizetype i = 0; i < s.size(); ++i)
        d[i] = upper_pl_char(src[i]);
    return out;
}

bool contains_upper_pl(QStringView text, QStringView upper_filter) {
    const qsizetype m = upper_filter.size();
    for (qsizetype at = 0; at + m <= text.size(); ++at) {
        qsizetype k = 0;
        while (k < m && upper_pl_char(text[at + k].unicode()) == upper_filter[k].unicode())
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

QString upper_ascii(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

QString comma_to_dot(QString s) { return s.replace(u',', u'.'); }

QString pad_left(const QString& s, int width) { return s.rightJustified(width, u' '); }

QString pad_left_zeros(const QString& s, int width) { return s.rightJustified(width, u'0'); }

QString pad_right(const QString& s, int width) { return s.leftJustified(width, u' '); }

namespace {
QChar g_separator = u'\0';
}

QChar detect_decimal_separator() {
    QString s = QLocale::system().toString(1.23, 'f', 2);
    return s.size() >= 2 ? s[1] : QChar(u'.');
}

QChar decimal_separator() {
    if (g_separator == u'\0')
        g_separator = detect_decimal_separator();
    return g_separator;
}

void set_decimal_separator(QChar c) { g_separator = c; }

QString to_local_decimal(const QString& s) {
    if (decimal_separator() == u'.')
        return comma_to_dot(s);
    QString r = s;
    return r.replace(u'.', decimal_separator());
}

std::optional<double> to_number(const QString& s) {
    // Every indicator frame's mass passes through here, so the digits are
    // parsed from a small buffer: QString::toDouble tries names such as "nan"
    // and "inf" first and took a fifth of a frame's time.
    // The buffer holds the longest number format_fixed writes (309 digits of
    // the largest double and its decimals), so whatever the files were given
    // reads back.
    char buffer[400];
    qsizetype n = 0;
    for (QChar c : s) {
        const char16_t u = c == u',' ? u'.' : c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E'))
            return std::nullopt;
        if (n == qsizetype(sizeof buffer))
            return std::nullopt;
        buffer[n++] = char(u);
    }
    // from_chars takes no leading "+"; one is allowed before the digits.
    const char* first = buffer;
    if (n > 1 && buffer[0] == '+' && buffer[1] != '-' && buffer[1] != '+')
        ++first;
    if (n == 0)
        return std::nullopt;
    double v = 0;
    const auto [end, error] = std::from_chars(first, buffer + n, v);
    if (error != std::errc() || end != buffer + n || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long long> to_integer(const QString& s) {
    if (s.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (!(c.isDigit() || (i == 0 && (c == u'-' || c == u'+'))))
            return std::nullopt;
    }
    bool ok = false;
    long long v = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString format_fixed(double value, int decimals, int significant) {
    if (!std::isfinite(value))
        value = 0;
    decimals = std::max(0, decimals);
    // The shortest text that reads back as `value` is the decimal value the
    // operator typed or the file held; rounding works on its digits.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    auto epos = sci.find('e');
    int exponent = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.')
            digits += c;
    bool negative = value < 0;
    if (digits == "0") {
        exponent = 0;
        negative = false;
    }
    // digits d0 d1 d2 ... represent d0.d1d2... * 10^exponent
    int keep = std::min<int>(significant, exponent + 1 + decimals);
    std::string kept;
    if (keep < 0) {
        kept = "";
    } else {
        kept = digits.substr(0, std::min<size_t>(keep, digits.size()));
        while ((int)kept.size() < keep)
            kept += '0';
        // A value at the top of the double range is cut, not rounded up: the
        // rounded text would no longer read back as a number.
        if (keep < (int)digits.size() && digits[keep] >= '5' && exponent < 308) {
            int i = keep - 1;
            while (i >= 0 && kept[i] == '9') {
                kept[i] = '0';
                --i;
            }
            if (i >= 0) {
                ++kept[i];
            } else {
                kept.insert(kept.begin(), '1');
                ++exponent;
            }
        }
    }
    // Place the kept digits around the point.
    std::string integer_part, fraction_part;
    for (int pos = std::max(exponent, 0); pos >= 0; --pos) {
        int idx = exponent - pos;
        integer_part += (idx >= 0 && idx < (int)kept.size()) ? kept[idx] : '0';
    }
    for (int d = 1; d <= decimals; ++d) {
        int idx = exponent + d;
        fraction_part += (idx >= 0 && idx < (int)kept.size()) ? kept[idx] : '0';
    }
    auto first = integer_part.find_first_not_of('0');
    integer_part = first == std::string::npos ? "0" : integer_part.substr(first);
    bool all_zero = integer_part == "0" && fraction_part.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !all_zero ? "-" : "") + integer_part;
    if (decimals > 0)
        out += "." + fraction_part;
    return QString::fromLatin1(out.c_str());
}

QString format_datetime(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd, HH:mm:ss"));
}

std::optional<QDateTime> parse_datetime(const QString& s) {
    auto part = [&](int from, int len) { return to_integer(s.mid(from - 1, len)); };
    auto y = part(1, 4), mo = part(6, 2), d = part(9, 2), h = part(13, 2), mi = part(16, 2),
         se = part(19, 2);
    if (!y || !mo || !d || !h || !mi || !se)
        return std::nullopt;
    QDate date{int(*y), int(*mo), int(*d)};
    QTime time{int(*h), int(*mi), int(*se)};
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString wrap_at_40(const QString& s, int limit) {
    if (s.size() <= limit)
        return s;
    int p = 0;
    for (int i = std::min<int>(40, s.size()); i >= 1; --i) {
        QChar c = s[i - 1];
        if (c == u' ' || c == u'-') {
            p = i;
            break;
        }
    }
    if (p <= 1)
        p = 40;
    return s.left(p) + QStringLiteral("\r\n") + s.mid(p);
}

QByteArray to_cp852(const QString& s) {
    // The ticket printers expect code page 852 for the Polish letters and the
    // box line; any other character keeps its code page 1250 byte.
    static const QString polish = QStringLiteral(u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    QStringEncoder to1250("windows-1250");
    QStringEncoder to852("IBM852");
    QByteArray out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'|')
            out += char(179);
        else if (polish.contains(c))
            out += QByteArray(to852(QString(c)));
        else
            out += QByteArray(to1250(QString(c)));
    }
    return out;
}

} // namespace tx
