#!/usr/bin/python3
"""Builds the two waste card forms shipped in data/dane/ from this one source.

The .xlsx forms are written with openpyxl; the .xls forms are the same files
converted by LibreOffice (soffice --headless). Run from anywhere:

    python3 tools/make_waste_forms.py [target folder, default data/dane]

The program fills named cells of these forms (see src/report/waste_cards.h);
a cell moved here must move there too.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side

THIN = Side(style="thin")
BOX = Border(left=THIN, right=THIN, top=THIN, bottom=THIN)
TITLE = Font(name="Arial", size=12, bold=True)
LABEL = Font(name="Arial", size=7)
TEXT = Font(name="Arial", size=9)
BOLD = Font(name="Arial", size=9, bold=True)
WRAP = Alignment(wrap_text=True, vertical="top")
CENTER = Alignment(horizontal="center", vertical="center", wrap_text=True)

MONTHS = ["styczeń", "luty", "marzec", "kwiecień", "maj", "czerwiec", "lipiec",
          "sierpień", "wrzesień", "październik", "listopad", "grudzień"]


def sheet(wb, title, pages_high, columns=22, width=5.2):
    ws = wb.active
    ws.title = title
    for c in range(1, columns + 1):
        ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = width
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = ws.PAPERSIZE_A4
    ws.page_setup.fitToWidth = 1
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_setup.fitToHeight = pages_high  # 0: as many pages as the rows need
    return ws


def box(ws, cells, text=None, font=TEXT, align=WRAP):
    """A bordered, merged box; `text` goes to its top-left cell."""
    ws.merge_cells(cells)
    first = cells.split(":")[0]
    if text is not None:
        ws[first] = text
    ws[first].font = font
    ws[first].alignment = align
    for row in ws[cells]:
        for c in row:
            c.border = BOX


def label(ws, cell, text):
    ws[cell] = text
    ws[cell].font = LABEL
    ws[cell].alignment = Alignment(vertical="bottom")


def record_card(path):
    wb = openpyxl.Workbook()
    ws = sheet(wb, "Karta ewidencji", 1)
    ws["A1"] = "KARTA EWIDENCJI ODPADU"
    ws["A1"].font = TITLE
    label(ws, "M3", "Nr karty:")
    box(ws, "P3:S3", None, BOLD, CENTER)
    label(ws, "T3", "Rok:")
    box(ws, "U3:V3", None, BOLD, CENTER)
    label(ws, "A6", "Kod odpadu:")
    box(ws, "I6:P6", None, BOLD)
    label(ws, "A7", "Rodzaj odpadu:")
    box(ws, "I7:V7", None, TEXT)
    label(ws, "A9", "Posiadacz odpadów (nazwa, adres, NIP/REGON):")
    box(ws, "G9:V11", None, TEXT)
    label(ws, "A13", "Miejsce prowadzenia działalności:")
    box(ws, "G13:V13")
    ws["A17"] = "Gospodarowanie odpadami"
    ws["A17"].font = BOLD
    heads = [("A19:C21", "Miesiąc"),
             ("D19:G21", "Data"),
             ("H19:I21", "Masa przyjętych odpadów [Mg]"),
             ("J19:O21", "Nr karty przekazania odpadu (przyjęcie)"),
             ("P19:Q21", "Masa odpadów przekazanych [Mg]"),
             ("R19:S21", "Nr karty przekazania odpadu (przekazanie)"),
             ("T19:V21", "Imię i nazwisko sporządzającego")]
    for cells, text in heads:
        box(ws, cells, text, LABEL, CENTER)
    for m, name in enumerate(MONTHS):
        r = 22 + m
        box(ws, "A%d:C%d" % (r, r), name, TEXT, CENTER)
        for cells in ("D%d:G%d", "H%d:I%d", "J%d:O%d", "P%d:Q%d", "R%d:S%d", "T%d:V%d"):
            box(ws, cells % (r, r), None, TEXT, CENTER)
        ws["H%d" % r].number_format = "0.000"
        ws["P%d" % r].number_format = "0.000"
    box(ws, "A34:G34", "Razem:", BOLD, CENTER)
    box(ws, "H34:I34", "=SUM(H22:H33)", BOLD, CENTER)
    ws["H34"].number_format = "0.000"
    box(ws, "J34:O34")
    box(ws, "P34:Q34", "=SUM(P22:P33)", BOLD, CENTER)
    ws["P34"].number_format = "0.000"
    box(ws, "R34:V34")
    label(ws, "A37", "Podpis prowadzącego ewidencję:")
    label(ws, "P37", "Data sporządzenia:")
    wb.save(path)


def transfer_card(path):
    wb = openpyxl.Workbook()
    ws = sheet(wb, "Karta przekazania", 0)
    ws["A1"] = "KARTA PRZEKAZANIA ODPADU"
    ws["A1"].font = TITLE
    label(ws, "M3", "Nr karty:")
    box(ws, "P3:S3", None, BOLD, CENTER)
    label(ws, "T3", "Rok:")
    box(ws, "U3:V3", None, BOLD, CENTER)
    label(ws, "A6", "Posiadacz odpadów przekazujący odpad")
    label(ws, "I6", "Transportujący odpad")
    label(ws, "P6", "Posiadacz odpadów przejmujący odpad")
    for col, end in (("A", "H"), ("I", "O"), ("P", "V")):
        box(ws, "%s7:%s8" % (col, end), None, TEXT)
        box(ws, "%s9:%s10" % (col, end), None, TEXT)
    label(ws, "A11", "REGON:")
    box(ws, "F11:H11", None, TEXT)
    label(ws, "I11", "REGON:")
    box(ws, "M11:O11", None, TEXT)
    label(ws, "P11", "REGON:")
    box(ws, "T11:V11", None, TEXT)
    label(ws, "A13", "Miejsce przeznaczenia odpadu:")
    box(ws, "G13:V13")
    label(ws, "A16", "Kod odpadu:")
    box(ws, "D16:H16", None, BOLD)
    label(ws, "I16", "Rodzaj:")
    box(ws, "L16:V16", None, TEXT)
    heads = [("A17:C17", "Lp."), ("D17:K17", "Data / miesiąc"), ("L17:P17", "Masa [Mg]"),
             ("Q17:V17", "Nr rejestracyjny pojazdu")]
    for cells, text in heads:
        box(ws, cells, text, LABEL, CENTER)
    for cells in ("A18:C18", "D18:K18", "L18:P18", "Q18:V18"):
        box(ws, cells, None, TEXT, CENTER)
    ws["L18"].number_format = "0.000"
    label(ws, "A20", "Potwierdzam przekazanie odpadu:")
    label(ws, "I20", "Potwierdzam wykonanie usługi transportu:")
    label(ws, "P20", "Potwierdzam przejęcie odpadu:")
    for col, end in (("A", "H"), ("I", "O"), ("P", "V")):
        box(ws, "%s21:%s23" % (col, end))
    label(ws, "A24", "data, pieczęć i podpis")
    label(ws, "I24", "data, pieczęć i podpis")
    label(ws, "P24", "data, pieczęć i podpis")
    wb.save(path)


def to_xls(xlsx, target_folder):
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=tmp)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                        "--convert-to", "xls", "--outdir", tmp, xlsx],
                       check=True, env=env, stdout=subprocess.DEVNULL, timeout=120)
        name = os.path.splitext(os.path.basename(xlsx))[0] + ".xls"
        shutil.move(os.path.join(tmp, name), os.path.join(target_folder, name))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "dane")
    for name, build in (("WZOR_karty_ewidencji_odpadu", record_card),
                        ("WZOR_karty_przekazania_odpadu", transfer_card)):
        xlsx = os.path.join(target, name + ".xlsx")
        build(xlsx)
        to_xls(xlsx, target)


if __name__ == "__main__":
    main()
