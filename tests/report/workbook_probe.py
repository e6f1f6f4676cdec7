#!/usr/bin/env python3
"""Independent reader and writer of the spreadsheet files the report tests use.

probe.py read FILE   -> JSON description of the workbook (openpyxl for .xlsx, xlrd for .xls)
probe.py form FILE   -> writes a three-sheet .xlsx form with a merged range, a tall row, print settings,
                        a chart below the table, a defined name and formulas on another sheet
"""
import json
import sys


def value_type(value):
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, (int, float)):
        return "number"
    return type(value).__name__


def read_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    sheets = []
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.font.b:
                    continue
                cells[c.coordinate] = {
                    "value": c.value,
                    "type": value_type(c.value),
                    "format": c.number_format,
                    "bold": bool(c.font.b),
                }
        widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
        heights = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
        sheets.append({
            "name": ws.title,
            "cells": cells,
            "widths": widths,
            "heights": heights,
            "merged": sorted(str(r) for r in ws.merged_cells.ranges),
            "landscape": ws.page_setup.orientation == "landscape",
            # the first row (from 1) of each chart's anchor
            "charts": [c.anchor._from.row + 1 for c in ws._charts],
        })
    names = {d.name: d.attr_text for d in wb.defined_names.definedName}
    return {"sheets": sheets, "active": wb.active.title, "names": names}


def read_xls(path):
    import xlrd
    from xlrd.formula import colname
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sh in book.sheets():
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                fmt = book.format_map[xf.format_key].format_str
                kind = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_TEXT: "str"}.get(cell.ctype, "other")
                cells["%s%d" % (colname(c), r + 1)] = {
                    "value": cell.value, "type": kind, "format": fmt, "bold": font.weight >= 700}
        sheets.append({"name": sh.name, "cells": cells, "merged": [
            "%s%d:%s%d" % (colname(c0), r0 + 1, colname(c1 - 1), r1) for r0, r1, c0, c1 in sh.merged_cells]})
    return {"sheets": sheets}


def make_form(path):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.styles import Font
    from openpyxl.workbook.defined_name import DefinedName
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Karta"
    ws["A1"] = "KARTA"
    ws["A1"].font = Font(b=True, size=14)
    ws["A17"] = "Lp."
    ws["A18"] = "pierwszy"
    ws["A20"] = "pod tabelą"
    ws["D20"] = "=SUM(D18:D19)"
    ws.merge_cells("A18:C18")
    ws.merge_cells("A20:C21")
    ws.row_dimensions[18].height = 30
    ws.page_setup.orientation = "landscape"
    other = wb.create_sheet("Pouczenie")
    other["A1"] = "Tekst pouczenia"
    other.column_dimensions["A"].width = 55
    chart = BarChart()
    chart.add_data(Reference(ws, min_col=4, min_row=18, max_row=19))
    ws.add_chart(chart, "F22")
    wb.defined_names.append(DefinedName("Razem", attr_text="Karta!$D$20"))
    sums = wb.create_sheet("Zestawienie")
    sums["A1"] = "=Karta!D20"
    sums["A2"] = "=SUM(Karta!D18:D19)+'Karta'!$D$20"
    sums["A3"] = "=A20+Pouczenie!A20"
    wb.save(path)


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "form":
        make_form(path)
    else:
        data = read_xls(path) if path.lower().endswith(".xls") else read_xlsx(path)
        print(json.dumps(data, default=str, ensure_ascii=False))
