#pragma once
// The program's own spreadsheet engine: an Office Open XML workbook (.xlsx)
// edited in memory. Opening a file keeps every part of it; saving rewrites
// only the parts that changed (the edited sheets, the shared strings, the
// styles, the workbook list of sheets), so drawings, print settings and the
// untouched sheets of a form stay exactly as they were. Files of the 97-2003
// type (.xls) pass through the office suite's conversion on open and save.

#include "report/office_convert.h"
#include "report/row_shift.h"
#include "report/zip_parts.h"
#include "ui/spreadsheet.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <pugixml.hpp>
#include <string>
#include <tuple>
#include <vector>

namespace tx::report {

// What an opened package may hold. Forms and templates are a few hundred
// kilobytes; the bounds leave room for far larger ones, while a damaged or
// hostile file is refused with a message before it can take the memory.
struct XlsxLimits {
    static constexpr qint64 package_bytes = 16 << 20;     // the file
    static constexpr qint64 part_bytes = 16 << 20;        // one part, uncompressed
    static constexpr qint64 total_bytes = 64 << 20;       // all parts, uncompressed
    static constexpr qint64 parts = 10'000;
    static constexpr int sheets = 1'000;
    static constexpr int max_row = 1'048'576;             // the format's own bounds
    static constexpr int max_column = 16'384;
    static constexpr qint64 cells_per_sheet = 500'000;
    static constexpr qint64 shared_strings = 500'000;
    static constexpr int xml_depth = 64;
};

class XlsxWorkbook : public ui::Spreadsheet {
public:
    // `converter` (may be null) handles .xls files; a new workbook is ready.
    explicit XlsxWorkbook(std::unique_ptr<OfficeConverter> converter = nullptr);
    ~XlsxWorkbook() override;

    void new_workbook() override;
    bool open(const QString& path) override;
    int sheet_count() const override;
    bool delete_sheet(int n) override;
    void select_sheet(int n) override;
    void set_sheet_name(int n, const QString& name) override;
    QString sheet_name(int n) const override;
    void add_sheet() override;
    void set_text(int row, int column, const QString& text) override;
    void set_number(int row, int column, double value) override;
    QVariant value(int row, int column) const override;
    void set_number_format(int row, int column, const QString& code) override;
    bool set_bold(const QString& range) override;
    void set_column_width(int column, double width) override;
    bool insert_row(int row) override;
    bool save() override;
    bool save_as(const QString& path) override;
    QString error() const override { return error_; }
    void hold_legacy_saves() override;
    std::vector<HeldFailure> write_held_saves(const std::function<void(int, int)>& file_done) override;

    // The package as .xlsx bytes.
    std::optional<QByteArray> to_xlsx();

private:
    struct Sheet {
        std::string part;
        std::unique_ptr<pugi::xml_document> doc;
        std::map<int, pugi::xml_node> rows;
        bool dirty = false;
    };
    // Why an opened package was refused.
    struct Refusal {
        PackageFault fault;
        QString detail;
    };

    static QString read_error(const QString& path, PackageFault fault, const QString& detail);
    std::optional<Refusal> load_package(ZipParts parts);
    std::optional<Refusal> load_sheet(Sheet& s);
    std::optional<Refusal> load_strings();
    std::optional<Refusal> load_styles();
    QByteArray* part(const std::string& name);
    QByteArray& part_to_write(const std::string& name);
    std::string related_part(const char* type_suffix) const;
    pugi::xml_node sheets_node() const;
    pugi::xml_node sheet_node(int index) const;
    void add_sheet_at(int index);
    void add_relationship(const std::string& id, const char* type, const std::string& target);
    void add_override(const std::string& part_name, const char* content_type);
    std::string unused_relationship_id() const;

    Sheet& active();
    pugi::xml_node row_node(Sheet& s, int row, bool create);
    pugi::xml_node cell_node(Sheet& s, int row, int column, bool create);
    void apply_tab_selection();
    void format_like_row_above(Sheet& s, int row);
    void shift_formulas(const RowInsert& insert);
    void shift_drawing(const Sheet& s, int row);
    pugi::xml_document* drawing_of(const Sheet& s);
    std::string drawing_part_of(const Sheet& s) const;

    void ensure_strings() const;
    int string_index(const QString& text);
    void ensure_styles();
    int number_format_id(const QString& code);
    int derived_style(int base, std::optional<int> num_fmt, bool bold);

    bool write_file(const QString& path);
    bool replace_with_converted(const QString& path, const QString& converted);
    QString converted_for_reading(const QString& path);

    std::unique_ptr<OfficeConverter> converter_;
    ZipParts parts_;
    std::string workbook_part_;
    std::string rels_part_;
    pugi::xml_document workbook_;
    pugi::xml_document rels_;
    pugi::xml_document types_;
    mutable std::vector<Sheet> sheets_;
    int active_ = 0;
    int opened_active_ = 0;
    bool structure_changed_ = false;

    mutable pugi::xml_document strings_doc_;
    mutable bool strings_loaded_ = false;
    mutable std::vector<QString> strings_;
    mutable QHash<QString, int> string_ids_;
    bool strings_changed_ = false;

    pugi::xml_document styles_;
    bool styles_loaded_ = false;
    bool styles_changed_ = false;
    std::map<std::tuple<int, int, bool>, int> derived_;

    // Drawings of sheets rows were inserted into: by sheet part, its drawing
    // part (empty for none); the parsed drawings; those to write on saving.
    std::map<std::string, std::string> drawing_parts_;
    std::map<std::string, std::unique_ptr<pugi::xml_document>> drawings_;
    std::set<std::string> changed_drawings_;

    // The last .xls file read, and its conversion.
    struct LegacyRead {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        QString converted;
    } legacy_read_;
    // .xls saves held for one conversion of them all: the staged .xlsx and
    // the file it becomes.
    struct HeldSave {
        QString staged, target;
    };
    bool holding_ = false;
    std::vector<HeldSave> held_;
    int staged_count_ = 0;

    QString path_;
    QString error_;
};

} // namespace tx::report
