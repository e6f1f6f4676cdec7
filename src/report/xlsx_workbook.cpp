/*
 * Holds an Office Open XML workbook in memory as its zip parts, with pugixml documents for the
 * content types, the workbook, its relationships, each sheet, the shared strings, the styles and
 * any drawings. `open` reads the zip, converting an .xls through the converter first, and
 * `load_package` checks the parts and indexes each sheet's rows by number. Edits go through
 * `active()`, which marks a sheet dirty. `to_xlsx` serializes only what changed back into `parts_`
 * before zipping. Inserting a row renumbers cells and shifts formulas, defined names, sheet ranges
 * and drawing anchors, then copies the formats of the row above. An .xls save stages an .xlsx and
 * converts it, either at once or later in one batch between `hold_legacy_saves` and
 * `write_held_saves`.
 */
#include "report/xlsx_workbook.h"

#include "core/data_file.h"
#include "report/cell_ref.h"
#include "report/row_shift.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

namespace tx::report {

namespace {

// These namespace and content-type strings are used only for parts this code adds: a new
// shared-string table, style sheet or worksheet gets its content type registered as an override.
constexpr const char* main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* rel_type_prefix =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* ct_sheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* ct_strings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr const char* ct_styles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
// The most cells one formatting call may create (a whole 256-column row
// range is 256; this bounds a mistyped range).
constexpr long long max_range_cells = 1'000'000;

// The declaration is kept so that `serialize` can write it back. `parse_ws_pcdata_single` keeps
// whitespace-only text when it is an element's only child, so a cell text of spaces survives a
// load and a save.
constexpr unsigned parse_flags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Skeleton parts for `new_workbook`: content types, root relationships, a workbook with no sheets
// and an empty relationship list. Sheets and styles are then added through the normal editing
// paths.
const char* const empty_types =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(</Types>)";
const char* const root_rels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
const char* const empty_workbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView activeTab="0"/></bookViews><sheets/></workbook>)";
const char* const empty_rels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
// Used twice per new sheet: as the part's bytes and, parsed, as the sheet's document.
const char* const empty_sheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetData/>)"
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";
// The default style sheet has one font, the two usual fills, one border and one cell format. Cell
// format index 0 is what a cell without an "s" attribute uses, and `derived_style` falls back to
// it.
const char* const empty_styles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="10"/><name val="Arial"/><family val="2"/><charset val="238"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

// `QString::toStdString` yields UTF-8, which is the encoding pugixml is given everywhere here.
std::string utf8(const QString& s) {
    return s.toStdString();
}
QString qstr(const char* s) {
    return QString::fromUtf8(s);
}

// The buffer is parsed as UTF-8 with the shared flags; the parse result converts to false on
// malformed XML.
bool parse(pugi::xml_document& doc, const QByteArray& data) {
    return doc.load_buffer(data.constData(), size_t(data.size()), parse_flags, pugi::encoding_utf8);
}
// The parse result is ignored, so this is only used on the fixed skeleton texts.
void parse_text(pugi::xml_document& doc, const char* text) {
    doc.load_string(text, parse_flags);
}

// Writes the nodes without indentation (`format_raw`), so text and whitespace inside cells are not
// altered by formatting.
QByteArray serialize(const pugi::xml_document& doc) {
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } w;
    for (pugi::xml_node n : doc.children()) {
        if (n.type() != pugi::node_declaration) {
            n.print(w, "", pugi::format_raw, pugi::encoding_utf8);
            continue;
        }
        // Written by hand so that "standalone" and its order stay as they were.
        QByteArray head = "<?xml";
        for (const pugi::xml_attribute a : n.attributes())
            head += ' ' + QByteArray(a.name()) + "=\"" + a.value() + '"';
        w.out += head + "?>\r\n";
    }
    return w.out;
}

// The folder of a part name ("xl/" for "xl/workbook.xml").
std::string folder_of(const std::string& part) {
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}
// A relationship target resolved against the folder of its source.
std::string resolve(const std::string& folder, const std::string& target) {
    if (!target.empty() && target[0] == '/')
        return target.substr(1);
    return utf8(QDir::cleanPath(QString::fromStdString(folder + target)));
}
// A part's relationships live in a "_rels" folder beside it: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
std::string rels_of(const std::string& part) {
    const std::string folder = folder_of(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// The relationship id attribute of a <sheet>, whatever prefix its namespace has.
pugi::xml_attribute sheet_rel_id(pugi::xml_node sheet) {
    for (pugi::xml_attribute a : sheet.attributes()) {
        const char* colon = std::strchr(a.name(), ':');
        if (colon && std::strcmp(colon, ":id") == 0)
            return a;
    }
    return {};
}

// The count is zero-based and only counts children of the given name. If there are fewer than n+1
// of them, a null node is returned.
pugi::xml_node nth_child(pugi::xml_node parent, const char* name, int n) {
    int i = 0;
    for (pugi::xml_node c = parent.child(name); c; c = c.next_sibling(name), ++i)
        if (i == n)
            return c;
    return {};
}
int child_count(pugi::xml_node parent, const char* name) {
    int n = 0;
    for (pugi::xml_node c = parent.child(name); c; c = c.next_sibling(name))
        ++n;
    return n;
}
// Overwrites an existing attribute in place, keeping its position, or appends the attribute when
// the node lacks it.
void set_attr(pugi::xml_node n, const char* name, const char* value) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value);
}
void set_attr(pugi::xml_node n, const char* name, long long value) {
    set_attr(n, name, std::to_string(value).c_str());
}

// Gives 0 when the cell has no parsable "r" address. Cells that passed `load_sheet` or were made
// by `cell_node` always carry one.
int column_of(pugi::xml_node c) {
    const auto pos = parse_cell_name(qstr(c.attribute("r").value()));
    return pos ? pos->column : 0;
}

// Text of a shared string or inline string: every run, phonetic hints left out.
QString text_of(pugi::xml_node si) {
    if (pugi::xml_node t = si.child("t"))
        return qstr(t.text().get());
    QString s;
    for (pugi::xml_node r = si.child("r"); r; r = r.next_sibling("r"))
        s += qstr(r.child("t").text().get());
    return s;
}
// A leading or trailing space gets xml:space="preserve", so that readers do not trim it.
void set_text_node(pugi::xml_node parent, const QString& text) {
    pugi::xml_node t = parent.append_child("t");
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(utf8(text).c_str());
}

} // namespace

// Starts from a blank three-sheet workbook, so a freshly built object can be filled and saved with
// `save_as`. Without a converter, .xls files can be neither opened nor written.
XlsxWorkbook::XlsxWorkbook(std::unique_ptr<OfficeConverter> converter) : converter_(std::move(converter)) {
    new_workbook();
}

XlsxWorkbook::~XlsxWorkbook() = default;

// `load_package` clears every cached structure and accepts the skeleton, which has no sheets. The
// three `add_sheet_at` calls then append "Arkusz1" to "Arkusz3". `path_` is cleared, so `save`
// refuses until `save_as` names a file.
void XlsxWorkbook::new_workbook() {
    ZipParts parts;
    parts.push_back({"[Content_Types].xml", empty_types});
    parts.push_back({"_rels/.rels", root_rels});
    parts.push_back({"xl/workbook.xml", empty_workbook});
    parts.push_back({"xl/_rels/workbook.xml.rels", empty_rels});
    load_package(std::move(parts));
    path_.clear();
    for (int i = 0; i < 3; ++i)
        add_sheet_at(i);
    // Some readers refuse a package without a style sheet.
    ensure_styles();
    active_ = opened_active_ = 0;
    // Setting the structure flag makes the first save write the workbook, its relationships and
    // the content types; the skeleton parts would otherwise stay as they were.
    structure_changed_ = true;
}

// An .xls path, with the suffix matched in any case, is first converted to an .xlsx through the
// converter. An empty converted path means failure, and the converter has already written its
// message into `error_`.
bool XlsxWorkbook::open(const QString& path) {
    error_.clear();
    QString source = path;
    if (QFileInfo(path).suffix().compare(u"xls", Qt::CaseInsensitive) == 0) {
        if (!converter_) {
            error_ = QStringLiteral("Brak programu do odczytu plików .xls: ") + path;
            return false;
        }
        source = converted_for_reading(path);
        if (source.isEmpty())
            return false;
    }
    const ZipLimits limits{XlsxLimits::package_bytes, XlsxLimits::part_bytes, XlsxLimits::total_bytes,
                           XlsxLimits::parts};
    // The limits bound the package size, each part's size, the total unpacked size and the number
    // of parts, before any XML is parsed.
    ZipRead read = read_zip(source, limits);
    std::optional<Refusal> refusal;
    if (read.fault)
        refusal = Refusal{*read.fault, read.detail};
    else if (!(refusal = load_package(std::move(read.parts))) && sheets_.empty())
        refusal = Refusal{PackageFault::damaged, QStringLiteral("skoroszyt nie ma żadnego arkusza")};
    // On any refusal, the object is reset to a blank workbook with no file name, so later calls
    // still work on a valid package.
    if (refusal) {
        error_ = read_error(path, refusal->fault, refusal->detail);
        new_workbook();
        return false;
    }
    // The path as given is kept, even when it is an .xls, so `save` converts back to that format.
    path_ = path;
    return true;
}

// The conversion of the .xls file opened last is kept while that file stays
// as it was: cards filled one after another from one form convert it once.
QString XlsxWorkbook::converted_for_reading(const QString& path) {
    const QFileInfo info(path);
    const LegacyRead now{path, info.lastModified(), info.size(), {}};
    if (legacy_read_.path == now.path && legacy_read_.modified == now.modified && legacy_read_.size == now.size &&
        QFileInfo::exists(legacy_read_.converted))
        return legacy_read_.converted;
    legacy_read_ = now;
    legacy_read_.converted = converter_->convert(path, QStringLiteral("xlsx"), &error_);
    return legacy_read_.converted;
}

// An unreadable file or a non-workbook gets only the file line. Damage and size problems add a
// reason, then the detail after a colon when there is one, then a final period.
QString XlsxWorkbook::read_error(const QString& path, PackageFault fault, const QString& detail) {
    QString text = QStringLiteral("Błąd odczytu pliku: ") + QDir::toNativeSeparators(path);
    switch (fault) {
    case PackageFault::unreadable:
        return text;
    case PackageFault::not_a_package:
        return text + QStringLiteral("\rTo nie jest arkusz kalkulacyjny w formacie .xlsx.");
    case PackageFault::damaged:
        text += QStringLiteral("\rPlik jest uszkodzony");
        break;
    case PackageFault::too_large:
        text += QStringLiteral("\rPlik jest za duży");
        break;
    }
    return text + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail) + u'.';
}

namespace {

// True when the document nests elements deeper than `limit`.
bool deeper_than(const pugi::xml_document& doc, int limit) {
    int depth = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth > limit)
                return true;
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n)
            n = n.next_sibling();
    }
    return false;
}

QString damaged_part(const std::string& name) {
    return QStringLiteral("część ") + QString::fromStdString(name) + QStringLiteral(" jest nieczytelna");
}
QString missing_part(const std::string& name) {
    return QStringLiteral("brak części ") + QString::fromStdString(name);
}

} // namespace

// All cached state is reset before anything is checked, so even a refused package leaves nothing
// behind from the previous one. The checks run in a fixed order: entry points, workbook, its
// relationships, sheet count, each sheet, shared strings, styles, and finally the active tab.
std::optional<XlsxWorkbook::Refusal> XlsxWorkbook::load_package(ZipParts parts) {
    parts_ = std::move(parts);
    sheets_.clear();
    strings_loaded_ = strings_changed_ = styles_loaded_ = styles_changed_ = structure_changed_ = false;
    strings_.clear();
    string_ids_.clear();
    strings_doc_.reset();
    styles_.reset();
    derived_.clear();
    drawing_parts_.clear();
    drawings_.clear();
    changed_drawings_.clear();
    active_ = opened_active_ = 0;

    // A package without the workbook's entry points is some other kind of file.
    const Refusal not_a_workbook{PackageFault::not_a_package, {}};
    pugi::xml_document root;
    const QByteArray* types = part("[Content_Types].xml");
    const QByteArray* root_rels_data = part("_rels/.rels");
    if (!types || !root_rels_data || !parse(types_, *types) || !parse(root, *root_rels_data) ||
        !types_.child("Types") || !root.child("Relationships"))
        return not_a_workbook;
    workbook_part_.clear();
    // The workbook part is the target of the root relationship whose type ends in
    // "/officeDocument". If there are several, the last one wins.
    for (pugi::xml_node r : root.child("Relationships").children("Relationship"))
        if (std::string(r.attribute("Type").value()).ends_with("/officeDocument"))
            workbook_part_ = resolve("", r.attribute("Target").value());
    if (workbook_part_.empty())
        return not_a_workbook;
    rels_part_ = rels_of(workbook_part_);
    const QByteArray* wb = part(workbook_part_);
    if (!wb)
        return Refusal{PackageFault::damaged, missing_part(workbook_part_)};
    if (!parse(workbook_, *wb) || deeper_than(workbook_, XlsxLimits::xml_depth))
        return Refusal{PackageFault::damaged, damaged_part(workbook_part_)};
    if (!workbook_.child("workbook"))
        return not_a_workbook;
    const QByteArray* rels = part(rels_part_);
    if (!rels)
        return Refusal{PackageFault::damaged, missing_part(rels_part_)};
    if (!parse(rels_, *rels) || !rels_.child("Relationships"))
        return Refusal{PackageFault::damaged, damaged_part(rels_part_)};
    // The number of sheets is checked before any sheet is parsed, so an oversized workbook is
    // refused cheaply.
    if (child_count(sheets_node(), "sheet") > XlsxLimits::sheets)
        return Refusal{PackageFault::too_large, QStringLiteral("ponad %1 arkuszy").arg(XlsxLimits::sheets)};
    // Each `<sheet>` finds its part through its relationship id in the workbook's relationships;
    // the target is resolved against the workbook's folder. `sheets_` ends up in the same order as
    // the `<sheet>` nodes, which index-based calls rely on.
    for (pugi::xml_node s : sheets_node().children("sheet")) {
        const std::string id = sheet_rel_id(s).value();
        std::string target;
        for (pugi::xml_node r : rels_.child("Relationships").children("Relationship"))
            if (id == r.attribute("Id").value())
                target = resolve(folder_of(workbook_part_), r.attribute("Target").value());
        const QString name = qstr(s.attribute("name").value());
        if (target.empty() || !part(target))
            return Refusal{PackageFault::damaged, QStringLiteral("brak arkusza „%1”").arg(name)};
        // Two entries of one sheet would leave one without its part once the
        // other is deleted.
        for (const Sheet& other : sheets_)
            if (other.part == target)
                return Refusal{PackageFault::damaged, QStringLiteral("arkusz „%1” powtórzony").arg(name)};
        sheets_.push_back({target, nullptr, {}, false});
        if (auto refusal = load_sheet(sheets_.back()))
            return refusal;
    }
    if (auto refusal = load_strings())
        return refusal;
    if (auto refusal = load_styles())
        return refusal;
    // An absent activeTab reads as 0. A value outside the sheet range also falls back to 0, so
    // `active_` always indexes an existing sheet.
    active_ = opened_active_ =
        workbook_.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int();
    if (active_ < 0 || active_ >= int(sheets_.size()))
        active_ = opened_active_ = 0;
    return std::nullopt;
}

// Every row and cell gets its address written out, so that cells can be
// found and inserted by address; rows and cells out of order or beyond the
// format's bounds make the sheet damaged, as a spreadsheet application sees it.
std::optional<XlsxWorkbook::Refusal> XlsxWorkbook::load_sheet(Sheet& s) {
    s.doc = std::make_unique<pugi::xml_document>();
    const QByteArray* data = part(s.part);
    if (!data || !parse(*s.doc, *data) || !s.doc->child("worksheet") ||
        deeper_than(*s.doc, XlsxLimits::xml_depth))
        return Refusal{PackageFault::damaged, damaged_part(s.part)};
    const Refusal out_of_order{PackageFault::damaged,
                               QStringLiteral("nieprawidłowy adres wiersza lub komórki w części ") +
                                   QString::fromStdString(s.part)};
    int row = 0;
    qint64 cells = 0;
    for (pugi::xml_node r : s.doc->child("worksheet").child("sheetData").children("row")) {
        const int at_row = r.attribute("r") ? r.attribute("r").as_int() : row + 1;
        if (at_row <= row || at_row > XlsxLimits::max_row)
            return out_of_order;
        row = at_row;
        set_attr(r, "r", row);
        s.rows[row] = r;
        int column = 0;
        for (pugi::xml_node c : r.children("c")) {
            const int at = c.attribute("r") ? column_of(c) : column + 1;
            if (at <= column || at > XlsxLimits::max_column)
                return out_of_order;
            column = at;
            set_attr(c, "r", utf8(cell_name(row, column)).c_str());
            if (++cells > XlsxLimits::cells_per_sheet)
                return Refusal{PackageFault::too_large,
                               QStringLiteral("arkusz ma ponad %1 komórek").arg(XlsxLimits::cells_per_sheet)};
        }
    }
    return std::nullopt;
}

// `strings_` holds every entry by position, because cells refer to it by index. `string_ids_` maps
// text to the first plain entry with that text, so later duplicates keep their own index but are
// never reused.
std::optional<XlsxWorkbook::Refusal> XlsxWorkbook::load_strings() {
    const std::string name = related_part("/sharedStrings");
    if (name.empty())
        return std::nullopt; // made when the first text is written
    const QByteArray* data = part(name);
    if (!data)
        return Refusal{PackageFault::damaged, missing_part(name)};
    if (!parse(strings_doc_, *data) || !strings_doc_.child("sst") ||
        deeper_than(strings_doc_, XlsxLimits::xml_depth))
        return Refusal{PackageFault::damaged, damaged_part(name)};
    if (child_count(strings_doc_.child("sst"), "si") > XlsxLimits::shared_strings)
        return Refusal{PackageFault::too_large,
                       QStringLiteral("ponad %1 tekstów wspólnych").arg(XlsxLimits::shared_strings)};
    strings_loaded_ = true;
    for (pugi::xml_node si : strings_doc_.child("sst").children("si")) {
        strings_.push_back(text_of(si));
        // Only a plain entry is reused for a new cell; formatted runs stay
        // with the cells that had them.
        if (si.child("t") && !si.child("r") && !string_ids_.contains(strings_.back()))
            string_ids_.insert(strings_.back(), int(strings_.size()) - 1);
    }
    return std::nullopt;
}

// Without a styles relationship, `styles_loaded_` stays false and `ensure_styles` supplies the
// default when a format is first needed.
std::optional<XlsxWorkbook::Refusal> XlsxWorkbook::load_styles() {
    const std::string name = related_part("/styles");
    if (name.empty())
        return std::nullopt; // made when the first format is set
    const QByteArray* data = part(name);
    if (!data)
        return Refusal{PackageFault::damaged, missing_part(name)};
    // Formats are derived from the cell formats and fonts; a style sheet
    // without them cannot serve.
    if (!parse(styles_, *data) || deeper_than(styles_, XlsxLimits::xml_depth) ||
        !styles_.child("styleSheet").child("cellXfs").child("xf") ||
        !styles_.child("styleSheet").child("fonts").child("font"))
        return Refusal{PackageFault::damaged, damaged_part(name)};
    styles_loaded_ = true;
    return std::nullopt;
}

// Looks a part up by exact name, scanning linearly. The pointer stays valid only until `parts_`
// grows.
QByteArray* XlsxWorkbook::part(const std::string& name) {
    for (ZipPart& p : parts_)
        if (p.name == name)
            return &p.data;
    return nullptr;
}

// A part that a save writes; a package that lacked it gains it.
QByteArray& XlsxWorkbook::part_to_write(const std::string& name) {
    if (QByteArray* p = part(name))
        return *p;
    parts_.push_back({name, {}});
    return parts_.back().data;
}

// Returns the first workbook relationship whose type ends with the suffix, resolved against the
// workbook's folder, or an empty name when there is none.
std::string XlsxWorkbook::related_part(const char* type_suffix) const {
    for (pugi::xml_node r : rels_.child("Relationships").children("Relationship"))
        if (std::string(r.attribute("Type").value()).ends_with(type_suffix))
            return resolve(folder_of(workbook_part_), r.attribute("Target").value());
    return {};
}

pugi::xml_node XlsxWorkbook::sheets_node() const {
    return workbook_.child("workbook").child("sheets");
}
pugi::xml_node XlsxWorkbook::sheet_node(int index) const {
    return nth_child(sheets_node(), "sheet", index);
}

// Returns the smallest free "rIdN": with rId1 and rId3 in use, the result is rId2.
std::string XlsxWorkbook::unused_relationship_id() const {
    for (int n = 1;; ++n) {
        const std::string id = "rId" + std::to_string(n);
        if (!rels_.child("Relationships").find_child_by_attribute("Relationship", "Id", id.c_str()))
            return id;
    }
}

void XlsxWorkbook::add_relationship(const std::string& id, const char* type, const std::string& target) {
    pugi::xml_node r = rels_.child("Relationships").append_child("Relationship");
    r.append_attribute("Id") = id.c_str();
    r.append_attribute("Type") = (std::string(rel_type_prefix) + type).c_str();
    r.append_attribute("Target") = target.c_str();
}

// Part names in overrides start with '/'. An older override for the same part is removed first, so
// each part keeps exactly one entry.
void XlsxWorkbook::add_override(const std::string& part_name, const char* content_type) {
    const std::string name = "/" + part_name;
    pugi::xml_node types = types_.child("Types");
    if (pugi::xml_node old = types.find_child_by_attribute("Override", "PartName", name.c_str()))
        types.remove_child(old);
    pugi::xml_node o = types.append_child("Override");
    o.append_attribute("PartName") = name.c_str();
    o.append_attribute("ContentType") = content_type;
}

int XlsxWorkbook::sheet_count() const {
    return int(sheets_.size());
}

// `index` must lie between 0 and `sheet_count()`. The part takes the first free
// "worksheets/sheetN.xml" in the workbook's folder, the sheetId is one above the highest in use,
// and the title is the first free "Arkusz" number counting up from count+1: with three sheets,
// "Arkusz4", or "Arkusz5" if that name is taken.
void XlsxWorkbook::add_sheet_at(int index) {
    const std::string folder = folder_of(workbook_part_);
    std::string relative;
    for (int n = 1;; ++n) {
        relative = "worksheets/sheet" + std::to_string(n) + ".xml";
        if (!part(folder + relative))
            break;
    }
    const std::string name = folder + relative;
    const std::string id = unused_relationship_id();
    add_relationship(id, "worksheet", relative);
    add_override(name, ct_sheet);
    parts_.push_back({name, empty_sheet});

    unsigned max_id = 0;
    for (pugi::xml_node s : sheets_node().children("sheet"))
        max_id = std::max(max_id, s.attribute("sheetId").as_uint());
    QString title;
    for (int n = sheet_count() + 1;; ++n) {
        title = QStringLiteral("Arkusz%1").arg(n);
        if (!sheets_node().find_child_by_attribute("sheet", "name", utf8(title).c_str()))
            break;
    }
    // The `<sheet>` node and the `Sheet` entry are inserted at the same index, keeping the two
    // lists aligned. Past the last sheet, the node is appended.
    const pugi::xml_node before = sheet_node(index);
    pugi::xml_node s =
        before ? sheets_node().insert_child_before("sheet", before) : sheets_node().append_child("sheet");
    s.append_attribute("name") = utf8(title).c_str();
    s.append_attribute("sheetId") = max_id + 1;
    s.append_attribute("r:id") = id.c_str();

    // The new sheet starts dirty, so its part is written at the next save even if nothing is put
    // in it.
    Sheet sheet{name, std::make_unique<pugi::xml_document>(), {}, true};
    parse_text(*sheet.doc, empty_sheet);
    sheets_.insert(sheets_.begin() + index, std::move(sheet));
    // Sheet-scoped names follow their sheet's position.
    for (pugi::xml_node d : workbook_.child("workbook").child("definedNames").children("definedName"))
        if (pugi::xml_attribute a = d.attribute("localSheetId"); a && a.as_int() >= index)
            a.set_value(a.as_int() + 1);
    structure_changed_ = true;
}

void XlsxWorkbook::add_sheet() {
    add_sheet_at(active_);
    // The new sheet took the selected one's number and is now active.
}

// `n` counts from 1. A workbook's last remaining sheet is never deleted. The sheet's node,
// relationship, content-type override, part, own relationships part and scoped defined names are
// removed, and names scoped to later sheets move down one place.
bool XlsxWorkbook::delete_sheet(int n) {
    if (n < 1 || n > sheet_count() || sheet_count() == 1)
        return false;
    const int index = n - 1;
    pugi::xml_node s = sheet_node(index);
    // The relationship id is read before the node is removed, because the relationship lookup
    // needs it.
    const std::string id = sheet_rel_id(s).value();
    sheets_node().remove_child(s);
    pugi::xml_node rels = rels_.child("Relationships");
    rels.remove_child(rels.find_child_by_attribute("Relationship", "Id", id.c_str()));
    const std::string name = sheets_[index].part;
    types_.child("Types").remove_child(
        types_.child("Types").find_child_by_attribute("Override", "PartName", ("/" + name).c_str()));
    std::erase_if(parts_, [&](const ZipPart& p) { return p.name == name || p.name == rels_of(name); });
    sheets_.erase(sheets_.begin() + index);
    pugi::xml_node names = workbook_.child("workbook").child("definedNames");
    for (pugi::xml_node d = names.first_child(); d;) {
        // The next sibling is taken before `d` may be removed, so the walk survives the removal.
        pugi::xml_node next = d.next_sibling();
        if (pugi::xml_attribute a = d.attribute("localSheetId")) {
            if (a.as_int() == index)
                names.remove_child(d);
            else if (a.as_int() > index)
                a.set_value(a.as_int() - 1);
        }
        d = next;
    }
    // The active sheet keeps its identity where possible. With three sheets, active 2 and sheet
    // index 0 deleted, it becomes 1. When the active sheet itself was the last one deleted, it
    // steps back one.
    if (active_ > index || active_ >= sheet_count())
        active_ = std::max(0, active_ - 1);
    structure_changed_ = true;
    return true;
}

// `n` counts from 1; values out of range are ignored.
void XlsxWorkbook::select_sheet(int n) {
    if (n >= 1 && n <= sheet_count())
        active_ = n - 1;
}

void XlsxWorkbook::set_sheet_name(int n, const QString& name) {
    if (pugi::xml_node s = sheet_node(n - 1)) {
        set_attr(s, "name", utf8(name).c_str());
        structure_changed_ = true;
    }
}

// `n` counts from 1; a missing sheet gives an empty name.
QString XlsxWorkbook::sheet_name(int n) const {
    return qstr(sheet_node(n - 1).attribute("name").value());
}

// Every write path gets its sheet here, so this is where a sheet becomes due for writing. `value`
// reads `sheets_` directly and leaves the sheet clean.
XlsxWorkbook::Sheet& XlsxWorkbook::active() {
    Sheet& s = sheets_.at(size_t(active_));
    s.dirty = true;
    return s;
}

// A new row is inserted before the first existing row with a higher number, keeping `sheetData` in
// the ascending order that `load_sheet` demands. A `sheetData` element is created if the sheet
// lacks one.
pugi::xml_node XlsxWorkbook::row_node(Sheet& s, int row, bool create) {
    if (auto it = s.rows.find(row); it != s.rows.end())
        return it->second;
    if (!create)
        return {};
    pugi::xml_node data = s.doc->child("worksheet").child("sheetData");
    if (!data)
        data = s.doc->child("worksheet").append_child("sheetData");
    const auto next = s.rows.upper_bound(row);
    pugi::xml_node r =
        next == s.rows.end() ? data.append_child("row") : data.insert_child_before("row", next->second);
    set_attr(r, "r", row);
    s.rows[row] = r;
    return r;
}

// Scans from the row's end, where most writes land, skipping children other than cells. The scan
// stops at the first cell left of the wanted column. With cells A and C, column B is inserted
// after A; with no such cell, the new cell goes first.
pugi::xml_node XlsxWorkbook::cell_node(Sheet& s, int row, int column, bool create) {
    pugi::xml_node r = row_node(s, row, create);
    if (!r)
        return {};
    pugi::xml_node after;
    for (pugi::xml_node c = r.last_child(); c; c = c.previous_sibling()) {
        if (std::strcmp(c.name(), "c") != 0)
            continue;
        const int at = column_of(c);
        if (at == column)
            return c;
        if (at < column) {
            after = c;
            break;
        }
    }
    if (!create)
        return {};
    // The span hint of the row would no longer cover the new cell.
    r.remove_attribute("spans");
    pugi::xml_node c = after ? r.insert_child_after("c", after) : r.prepend_child("c");
    c.append_attribute("r") = utf8(cell_name(row, column)).c_str();
    return c;
}

namespace {
// Empties a cell's content, keeping its address and style.
void clear_content(pugi::xml_node c) {
    c.remove_attribute("t");
    while (c.first_child())
        c.remove_child(c.first_child());
}
} // namespace

// Text is always stored as a shared string. `string_index` reuses an existing plain entry with the
// same text.
void XlsxWorkbook::set_text(int row, int column, const QString& text) {
    pugi::xml_node c = cell_node(active(), row, column, true);
    clear_content(c);
    c.append_attribute("t") = "s";
    c.append_child("v").text().set(string_index(text));
}

// A NaN or infinite value leaves the cell cleared with no value. Finite values are written in
// shortest round-trip form, so 0.1 becomes "0.1".
void XlsxWorkbook::set_number(int row, int column, double value) {
    pugi::xml_node c = cell_node(active(), row, column, true);
    clear_content(c);
    if (std::isfinite(value))
        c.append_child("v").text().set(
            utf8(QString::number(value, 'g', QLocale::FloatingPointShortest)).c_str());
}

// Reads from the active sheet without marking it dirty. `cell_node` with create false adds
// nothing, which is what allows the `const_cast`. A missing cell or value gives a null `QVariant`,
// as does a shared-string index outside the table. Cells with no type, or any type not handled
// above, are read as numbers.
QVariant XlsxWorkbook::value(int row, int column) const {
    if (active_ >= sheet_count())
        return {};
    Sheet& s = sheets_[size_t(active_)];
    const pugi::xml_node c = const_cast<XlsxWorkbook*>(this)->cell_node(s, row, column, false);
    if (!c)
        return {};
    const std::string type = c.attribute("t").value();
    const pugi::xml_node v = c.child("v");
    if (type == "inlineStr")
        return text_of(c.child("is"));
    if (!v)
        return {};
    if (type == "s") {
        ensure_strings();
        const int i = v.text().as_int(-1);
        return i >= 0 && i < int(strings_.size()) ? QVariant(strings_[i]) : QVariant();
    }
    if (type == "b")
        return v.text().as_int() != 0;
    if (type == "str" || type == "e")
        return qstr(v.text().get());
    return v.text().as_double();
}

// The table of shared texts of a package that had none: an empty one.
void XlsxWorkbook::ensure_strings() const {
    if (strings_loaded_)
        return;
    strings_loaded_ = true;
    strings_doc_.reset();
    pugi::xml_node decl = strings_doc_.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    strings_doc_.append_child("sst").append_attribute("xmlns") = main_ns;
}

// A new text is appended both to the XML table and to `strings_`, so their indexes stay equal.
// `strings_changed_` makes the next save write the table.
int XlsxWorkbook::string_index(const QString& text) {
    ensure_strings();
    if (auto it = string_ids_.constFind(text); it != string_ids_.cend())
        return *it;
    set_text_node(strings_doc_.child("sst").append_child("si"), text);
    strings_.push_back(text);
    string_ids_.insert(text, int(strings_.size()) - 1);
    strings_changed_ = true;
    return int(strings_.size()) - 1;
}

// The style sheet of a package that had none: the plain default.
void XlsxWorkbook::ensure_styles() {
    if (styles_loaded_)
        return;
    styles_loaded_ = true;
    parse_text(styles_, empty_styles);
    styles_changed_ = true;
}

// Well-known codes map to their fixed built-in ids. A custom code reuses an identical `numFmt`;
// otherwise it gets one above the highest id seen, starting at 164. With no `numFmts` the result
// is 164, and with ids 164 and 170 present it is 171. The caller must have made sure the style
// sheet exists.
int XlsxWorkbook::number_format_id(const QString& code) {
    static const QHash<QString, int> built_in = {
        {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},        {QStringLiteral("0.00"), 2},
        {QStringLiteral("#,##0"), 3},   {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},
        {QStringLiteral("0.00%"), 10},  {QStringLiteral("@"), 49},
    };
    if (auto it = built_in.constFind(code); it != built_in.cend())
        return *it;
    pugi::xml_node sheet = styles_.child("styleSheet");
    pugi::xml_node formats = sheet.child("numFmts");
    int max_id = 163; // ids below 164 belong to the built-in formats
    for (pugi::xml_node f : formats.children("numFmt")) {
        if (qstr(f.attribute("formatCode").value()) == code)
            return f.attribute("numFmtId").as_int();
        max_id = std::max(max_id, f.attribute("numFmtId").as_int());
    }
    // `numFmts` is made the style sheet's first child, the position the schema gives it.
    if (!formats)
        formats = sheet.prepend_child("numFmts");
    pugi::xml_node f = formats.append_child("numFmt");
    f.append_attribute("numFmtId") = max_id + 1;
    f.append_attribute("formatCode") = utf8(code).c_str();
    set_attr(formats, "count", child_count(formats, "numFmt"));
    return max_id + 1;
}

// Each combination of base format, number format and boldness is built once per loaded package, so
// bolding a range of cells that share one style adds a single cell format. A base index beyond
// `cellXfs` falls back to format 0. The result is the copy's index: with five formats, the new one
// is 5.
int XlsxWorkbook::derived_style(int base, std::optional<int> num_fmt, bool bold) {
    ensure_styles();
    const auto key = std::make_tuple(base, num_fmt.value_or(-1), bold);
    if (auto it = derived_.find(key); it != derived_.end())
        return it->second;
    pugi::xml_node sheet = styles_.child("styleSheet");
    pugi::xml_node xfs = sheet.child("cellXfs");
    pugi::xml_node base_xf = nth_child(xfs, "xf", base);
    if (!base_xf)
        base_xf = xfs.child("xf");
    pugi::xml_node xf = xfs.append_copy(base_xf);
    if (num_fmt) {
        set_attr(xf, "numFmtId", *num_fmt);
        set_attr(xf, "applyNumberFormat", "1");
    }
    // A base font that is already bold is reused. Otherwise a copy of it gains `<b>` and becomes
    // the last font, and the new format points to it.
    if (bold) {
        pugi::xml_node fonts = sheet.child("fonts");
        const pugi::xml_node font = nth_child(fonts, "font", xf.attribute("fontId").as_int());
        if (!font.child("b")) {
            pugi::xml_node copy = fonts.append_copy(font);
            copy.prepend_child("b");
            set_attr(fonts, "count", child_count(fonts, "font"));
            set_attr(xf, "fontId", child_count(fonts, "font") - 1);
            set_attr(xf, "applyFont", "1");
        }
    }
    const int count = child_count(xfs, "xf");
    set_attr(xfs, "count", count);
    styles_changed_ = true;
    derived_[key] = count - 1;
    return count - 1;
}

// The cell's present style (0 when it has none) is the base, so fonts and borders of a form
// survive a number format change.
void XlsxWorkbook::set_number_format(int row, int column, const QString& code) {
    pugi::xml_node c = cell_node(active(), row, column, true);
    ensure_styles();
    const int style = derived_style(c.attribute("s").as_int(), number_format_id(code), false);
    set_attr(c, "s", style);
}

// A malformed range, or one above a million cells, returns false and changes nothing. Otherwise
// every cell in the range is created if needed: "A1:C2" touches six cells, empty ones included.
bool XlsxWorkbook::set_bold(const QString& range) {
    const auto r = parse_range(range);
    if (!r || (long long)(r->last.row - r->first.row + 1) * (r->last.column - r->first.column + 1) >
                  max_range_cells)
        return false;
    Sheet& s = active();
    for (int row = r->first.row; row <= r->last.row; ++row)
        for (int column = r->first.column; column <= r->last.column; ++column) {
            pugi::xml_node c = cell_node(s, row, column, true);
            set_attr(c, "s", derived_style(c.attribute("s").as_int(), std::nullopt, true));
        }
    return true;
}

// `cols` goes before `sheetData`, as the schema orders them. The `col` ranges are walked in order.
// A range wholly left of the column is skipped, and a range starting right of it gets a new
// single-column entry before it.
void XlsxWorkbook::set_column_width(int column, double width) {
    pugi::xml_node ws = active().doc->child("worksheet");
    pugi::xml_node cols = ws.child("cols");
    if (!cols)
        cols = ws.insert_child_before("cols", ws.child("sheetData"));
    const std::string w = utf8(QString::number(width, 'g', QLocale::FloatingPointShortest));
    auto fill = [&](pugi::xml_node col) {
        set_attr(col, "min", column);
        set_attr(col, "max", column);
        set_attr(col, "width", w.c_str());
        set_attr(col, "customWidth", "1");
    };
    for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
        const int lo = col.attribute("min").as_int();
        const int hi = col.attribute("max").as_int();
        if (column > hi)
            continue;
        if (column < lo) {
            fill(cols.insert_child_before("col", col));
            return;
        }
        // A column group is split around the column, the rest keeps its width.
        if (lo < column) {
            // For a range 2–5 and column 3, the copy before becomes 2–2, the copy after becomes
            // 4–5, and the original narrows to 3–3 with the new width.
            set_attr(cols.insert_copy_before(col, col), "max", column - 1);
        }
        if (hi > column) {
            set_attr(cols.insert_copy_after(col, col), "min", column + 1);
        }
        fill(col);
        return;
    }
    fill(cols.append_child("col"));
}

// `row` counts from 1. Out-of-range rows return false with no message; a full last row returns
// false with `error_` set. On success, rows at and below `row` move down one. The new row itself
// exists only if `format_like_row_above` creates it.
bool XlsxWorkbook::insert_row(int row) {
    error_.clear();
    if (row < 1 || row > XlsxLimits::max_row)
        return false;
    Sheet& s = active();
    // The last row moves off the sheet: it may go only when it is empty, as a
    // spreadsheet application refuses to push cells out of the sheet.
    if (const auto last = s.rows.find(XlsxLimits::max_row); last != s.rows.end()) {
        if (last->second.child("c")) {
            error_ = QStringLiteral("Nie można wstawić wiersza do arkusza „%1” pliku %2: ostatni wiersz arkusza "
                                    "nie jest pusty.")
                         .arg(sheet_name(active_ + 1), QDir::toNativeSeparators(path_));
            return false;
        }
        last->second.parent().remove_child(last->second);
        s.rows.erase(last);
    }
    // The map is rebuilt rather than edited in place, because changing keys while iterating would
    // reorder it. Inserting at row 5 turns row 5 into row 6 and cell B5 into B6.
    std::map<int, pugi::xml_node> moved;
    for (auto& [r, node] : s.rows) {
        if (r < row) {
            moved[r] = node;
            continue;
        }
        set_attr(node, "r", r + 1);
        for (pugi::xml_node c : node.children("c"))
            set_attr(c, "r", utf8(cell_name(r + 1, column_of(c))).c_str());
        moved[r + 1] = node;
    }
    s.rows = std::move(moved);
    pugi::xml_node ws = s.doc->child("worksheet");
    const RowInsert insert{sheet_name(active_ + 1), row};
    // Formulas, drawing anchors and the sheet's own ranges are shifted after the rows themselves,
    // each by the same inserted row.
    shift_formulas(insert);
    shift_drawing(s, row);
    auto shift = [&](pugi::xml_node n, const char* attr) {
        if (pugi::xml_attribute a = n.attribute(attr))
            a.set_value(utf8(shifted_refs(qstr(a.value()), row)).c_str());
    };
    shift(ws.child("dimension"), "ref");
    for (pugi::xml_node m : ws.child("mergeCells").children("mergeCell"))
        shift(m, "ref");
    for (pugi::xml_node cf : ws.children("conditionalFormatting"))
        shift(cf, "sqref");
    for (pugi::xml_node dv : ws.child("dataValidations").children("dataValidation"))
        shift(dv, "sqref");
    for (pugi::xml_node h : ws.child("hyperlinks").children("hyperlink"))
        shift(h, "ref");
    // A row break at or below the new row moves with its row.
    for (pugi::xml_node b : ws.child("rowBreaks").children("brk"))
        if (b.attribute("id").as_int() >= row)
            set_attr(b, "id", b.attribute("id").as_int() + 1);
    format_like_row_above(s, row);
    return true;
}

// Formulas of every sheet and the defined names (print areas among them)
// follow the moved rows; a sheet whose formulas change is written anew.
void XlsxWorkbook::shift_formulas(const RowInsert& insert) {
    for (size_t k = 0; k < sheets_.size(); ++k) {
        Sheet& s = sheets_[k];
        const QString home = sheet_name(int(k) + 1);
        const bool own = int(k) == active_;
        for (auto& [r, node] : s.rows)
            for (pugi::xml_node c : node.children("c")) {
                pugi::xml_node f = c.child("f");
                if (!f)
                    continue;
                const QString before = qstr(f.text().get());
                const QString after = shifted_formula(before, insert, home);
                if (after != before) {
                    f.text().set(utf8(after).c_str());
                    s.dirty = true;
                }
                if (pugi::xml_attribute ref = f.attribute("ref"); ref && own)
                    ref.set_value(utf8(shifted_refs(qstr(ref.value()), insert.row)).c_str());
            }
    }
    for (pugi::xml_node d : workbook_.child("workbook").child("definedNames").children("definedName")) {
        const QString before = qstr(d.text().get());
        const QString after = shifted_formula(before, insert, QString());
        if (after != before) {
            d.text().set(utf8(after).c_str());
            structure_changed_ = true;
        }
    }
}

namespace {

// Drawing elements carry namespace prefixes: "xdr:twoCellAnchor" gives "twoCellAnchor".
const char* local_name(pugi::xml_node n) {
    const char* colon = std::strchr(n.name(), ':');
    return colon ? colon + 1 : n.name();
}
pugi::xml_node local_child(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node c : parent.children())
        if (std::strcmp(local_name(c), name) == 0)
            return c;
    return {};
}

} // namespace

// Pictures and charts anchored to cells at or below the new row move down
// with their cells (one fixed to the page, an "absolute" one, stays), so a
// form's stamp or logo under its table stays under it.
void XlsxWorkbook::shift_drawing(const Sheet& s, int row) {
    pugi::xml_document* drawing = drawing_of(s);
    if (!drawing)
        return;
    bool moved = false;
    for (pugi::xml_node anchor : drawing->first_child().children()) {
        const std::string kind = local_name(anchor);
        if (kind != "twoCellAnchor" && kind != "oneCellAnchor")
            continue;
        if (std::strcmp(anchor.attribute("editAs").value(), "absolute") == 0)
            continue;
        for (const char* marker : {"from", "to"}) {
            // Rows are counted from 0 in an anchor.
            pugi::xml_node at = local_child(local_child(anchor, marker), "row");
            if (at && at.text().as_llong(-1) >= row - 1) {
                at.text().set(at.text().as_llong() + 1);
                moved = true;
            }
        }
    }
    if (moved)
        changed_drawings_.insert(drawing_part_of(s));
}

// Empty when the sheet has no drawing, or when `drawing_of` has not yet looked one up for it.
std::string XlsxWorkbook::drawing_part_of(const Sheet& s) const {
    const auto found = drawing_parts_.find(s.part);
    return found == drawing_parts_.end() ? std::string() : found->second;
}

// The sheet's drawing, parsed when a row is first inserted into the sheet;
// null when the sheet has none or it cannot be read (it is then left as it is).
pugi::xml_document* XlsxWorkbook::drawing_of(const Sheet& s) {
    if (!drawing_parts_.contains(s.part)) {
        std::string name;
        pugi::xml_document rels;
        if (const QByteArray* data = part(rels_of(s.part)); data && parse(rels, *data))
            for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
                if (std::string(r.attribute("Type").value()).ends_with("/drawing"))
                    name = resolve(folder_of(s.part), r.attribute("Target").value());
        drawing_parts_[s.part] = name;
        auto doc = std::make_unique<pugi::xml_document>();
        if (const QByteArray* data = part(name);
            data && parse(*doc, *data) && !deeper_than(*doc, XlsxLimits::xml_depth))
            drawings_[name] = std::move(doc);
    }
    const auto found = drawings_.find(drawing_part_of(s));
    return found == drawings_.end() ? nullptr : found->second.get();
}

// A row inserted into a table continues the table: it takes the row above's
// row format and height and its cells' formats, as a spreadsheet's Insert
// does, and also the merged ranges lying within that row, so a form's boxed
// line repeats whole.
void XlsxWorkbook::format_like_row_above(Sheet& s, int row) {
    const auto above = s.rows.find(row - 1);
    if (above == s.rows.end())
        return;
    pugi::xml_node model = above->second;
    pugi::xml_node added = row_node(s, row, true);
    for (const char* attr : {"s", "customFormat", "ht", "customHeight"})
        if (pugi::xml_attribute a = model.attribute(attr))
            added.append_attribute(attr) = a.value();
    for (pugi::xml_node c : model.children("c"))
        if (pugi::xml_attribute style = c.attribute("s"))
            set_attr(cell_node(s, row, column_of(c), true), "s", style.value());
    pugi::xml_node merges = s.doc->child("worksheet").child("mergeCells");
    std::vector<CellRange> copies;
    for (pugi::xml_node m : merges.children("mergeCell"))
        if (const auto range = parse_range(qstr(m.attribute("ref").value()));
            range && range->first.row == row - 1 && range->last.row == row - 1)
            copies.push_back(*range);
    for (const CellRange& r : copies)
        set_attr(merges.append_child("mergeCell"), "ref",
                 utf8(cell_name(row, r.first.column) + u':' + cell_name(row, r.last.column)).c_str());
    if (!copies.empty())
        set_attr(merges, "count", child_count(merges, "mergeCell"));
}

// Skipped when neither the active sheet nor the structure changed, so an untouched workbook keeps
// its views as loaded.
void XlsxWorkbook::apply_tab_selection() {
    if (active_ == opened_active_ && !structure_changed_)
        return;
    pugi::xml_node wb = workbook_.child("workbook");
    pugi::xml_node views = wb.child("bookViews");
    if (!views)
        views = wb.insert_child_before("bookViews", wb.child("sheets"));
    pugi::xml_node view = views.child("workbookView");
    if (!view)
        view = views.append_child("workbookView");
    set_attr(view, "activeTab", active_);
    // A first visible tab beyond the active one would hide the active tab, so the attribute is
    // dropped.
    if (view.attribute("firstSheet").as_int() > active_)
        view.remove_attribute("firstSheet");
    structure_changed_ = true;
    // One selected tab: the active one (several would group the sheets).
    for (int i = 0; i < sheet_count(); ++i) {
        Sheet& s = sheets_[i];
        pugi::xml_node ws = s.doc->child("worksheet");
        const bool selected = ws.child("sheetViews").child("sheetView").attribute("tabSelected").as_bool();
        if (i != active_ && !selected)
            continue;
        s.dirty = true;
        pugi::xml_node sv = ws.child("sheetViews");
        if (!sv) {
            // A new `sheetViews` element goes after `dimension`, or else after `sheetPr`, or else
            // first, following the schema's element order.
            pugi::xml_node before = ws.child("dimension") ? ws.child("dimension") : ws.child("sheetPr");
            sv = before ? ws.insert_child_after("sheetViews", before) : ws.prepend_child("sheetViews");
        }
        pugi::xml_node v = sv.child("sheetView");
        if (!v)
            (v = sv.append_child("sheetView")).append_attribute("workbookViewId") = 0;
        if (i == active_)
            set_attr(v, "tabSelected", "1");
        else
            v.remove_attribute("tabSelected");
    }
}

// The order matters. `apply_tab_selection` may dirty sheets and set the structure flag, and
// writing a new string table or style sheet adds relationships and overrides. So the workbook, its
// relationships and the content types are serialized last. Dirty flags are not reset, so edited
// sheets are written again on every save.
std::optional<QByteArray> XlsxWorkbook::to_xlsx() {
    apply_tab_selection();
    bool any_sheet_changed = false;
    for (Sheet& s : sheets_)
        if (s.doc && s.dirty) {
            part_to_write(s.part) = serialize(*s.doc);
            any_sheet_changed = true;
        }
    for (const std::string& name : changed_drawings_)
        part_to_write(name) = serialize(*drawings_.at(name));
    changed_drawings_.clear();
    if (strings_changed_) {
        pugi::xml_node sst = strings_doc_.child("sst");
        // The reference total would be stale after edits, so it is dropped; the count of unique
        // entries is recomputed from the table.
        sst.remove_attribute("count");
        set_attr(sst, "uniqueCount", child_count(sst, "si"));
        std::string name = related_part("/sharedStrings");
        if (name.empty()) {
            name = folder_of(workbook_part_) + "sharedStrings.xml";
            add_relationship(unused_relationship_id(), "sharedStrings", "sharedStrings.xml");
            add_override(name, ct_strings);
            structure_changed_ = true;
        }
        part_to_write(name) = serialize(strings_doc_);
        strings_changed_ = false;
    }
    if (styles_changed_) {
        std::string name = related_part("/styles");
        if (name.empty()) {
            name = folder_of(workbook_part_) + "styles.xml";
            add_relationship(unused_relationship_id(), "styles", "styles.xml");
            add_override(name, ct_styles);
            structure_changed_ = true;
        }
        part_to_write(name) = serialize(styles_);
        styles_changed_ = false;
    }
    // Asks the reader to recompute every formula on load, since cached results no longer match the
    // new values. `calcPr` goes after `definedNames` or, failing that, after `sheets`.
    if (any_sheet_changed) {
        // Formulas of the edited sheets may depend on the new values.
        pugi::xml_node wb = workbook_.child("workbook");
        pugi::xml_node calc = wb.child("calcPr");
        if (!calc)
            calc = wb.insert_child_after("calcPr", wb.child("definedNames") ? wb.child("definedNames")
                                                                            : wb.child("sheets"));
        set_attr(calc, "fullCalcOnLoad", "1");
        structure_changed_ = true;
    }
    if (structure_changed_) {
        part_to_write(workbook_part_) = serialize(workbook_);
        part_to_write(rels_part_) = serialize(rels_);
        part_to_write("[Content_Types].xml") = serialize(types_);
    }
    return write_zip(parts_);
}

// An .xls target needs the converter. The package is staged in the converter's work folder under a
// counter prefix ("3_card.xlsx"), so equal names do not collide. While saves are held, the staged
// file is queued and true is returned before any conversion.
bool XlsxWorkbook::write_file(const QString& path) {
    const bool legacy = QFileInfo(path).suffix().compare(u"xls", Qt::CaseInsensitive) == 0;
    if (legacy && !converter_) {
        error_ = QStringLiteral("Brak programu do zapisu plików .xls: ") + path;
        return false;
    }
    const auto bytes = to_xlsx();
    if (!bytes) {
        error_ = QStringLiteral("Błąd zapisu do pliku: ") + path;
        return false;
    }
    QByteArray out = *bytes;
    if (legacy) {
        const QString staged = converter_->work_folder() + QStringLiteral("/%1_").arg(++staged_count_) +
                               QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx");
        if (!write_bytes_atomic(staged, *bytes)) {
            error_ = QStringLiteral("Błąd zapisu do pliku: ") + staged;
            return false;
        }
        if (holding_) {
            held_.push_back({staged, path});
            return true;
        }
        // The staged file is removed whether or not conversion succeeded.
        const QString converted = converter_->convert(staged, QStringLiteral("xls"), &error_);
        QFile::remove(staged);
        if (converted.isEmpty())
            return false;
        return replace_with_converted(path, converted);
    }
    if (!write_bytes_atomic(path, out)) {
        error_ = QStringLiteral("Błąd zapisu do pliku: ") + path;
        return false;
    }
    return true;
}

// The converted file is read whole and deleted, then written to the target atomically, so a failed
// write does not leave a partly written target.
bool XlsxWorkbook::replace_with_converted(const QString& path, const QString& converted) {
    QFile f(converted);
    if (!f.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Błąd odczytu pliku: ") + converted;
        return false;
    }
    const QByteArray out = f.readAll();
    f.close();
    QFile::remove(converted);
    if (!write_bytes_atomic(path, out)) {
        error_ = QStringLiteral("Błąd zapisu do pliku: ") + path;
        return false;
    }
    return true;
}

// Holding is turned on only when a converter exists; without one, `write_file` refuses .xls saves
// in any case.
void XlsxWorkbook::hold_legacy_saves() {
    holding_ = converter_ != nullptr;
}

// Holding ends first, so saves made after this call convert at once. All queued files go to the
// converter in one batch, with `file_done(done, total)` reporting progress. Each staged file is
// removed, and every target whose conversion or write failed is returned with its message.
// `error_` is left empty.
std::vector<ui::Spreadsheet::HeldFailure>
XlsxWorkbook::write_held_saves(const std::function<void(int, int)>& file_done) {
    holding_ = false;
    std::vector<HeldFailure> failed;
    if (held_.empty())
        return failed;
    QStringList staged;
    for (const auto& h : held_)
        staged << h.staged;
    const int total = int(held_.size());
    QStringList errors;
    const QStringList converted = converter_->convert_all(
        staged, QStringLiteral("xls"), [&](int done) { if (file_done) file_done(done, total); }, &errors);
    for (int i = 0; i < total; ++i) {
        QFile::remove(staged[i]);
        error_ = errors.value(i);
        if (converted.value(i).isEmpty() || !replace_with_converted(held_[size_t(i)].target, converted[i]))
            failed.push_back({held_[size_t(i)].target, error_});
    }
    held_.clear();
    error_.clear();
    return failed;
}

// A blank workbook, or one whose open failed, has no path and cannot be saved until `save_as`
// names one.
bool XlsxWorkbook::save() {
    error_.clear();
    if (path_.isEmpty()) {
        error_ = QStringLiteral("Skoroszyt nie ma jeszcze nazwy pliku.");
        return false;
    }
    return write_file(path_);
}

// The new path is kept only after a successful write, so a failed `save_as` leaves the old name in
// place.
bool XlsxWorkbook::save_as(const QString& path) {
    error_.clear();
    if (!write_file(path))
        return false;
    path_ = path;
    return true;
}

} // namespace tx::report
