"""Checks the workbooks Zelvarin's export wrote with a reader it did not write (openpyxl).

usage: check_export.py FILING.xlsx RECORDS SCAN.xlsx SCANROWS
Exit 0 when every check holds, 1 with the failures listed, 77 when openpyxl is missing.
"""
import sys
import unicodedata

try:
    import openpyxl
except ImportError:
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def display_width(text):
    return max(sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in line)
               for line in text.split("\n"))


def check_borders(ws, rows, columns):
    for r in range(1, rows + 1):
        for c in range(1, columns + 1):
            b = ws.cell(r, c).border
            sides = (b.left.style, b.right.style, b.top.style, b.bottom.style)
            check(sides == ("thin",) * 4, f"{ws.title} R{r}C{c} borders {sides}")


def check_filing(path, records):
    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == ["Sheet1"], f"sheet names {wb.sheetnames}")
    ws = wb.worksheets[0]
    check((ws.max_row, ws.max_column) == (records + 1, 17), f"extent {ws.max_row}x{ws.max_column}")
    for c in range(1, 18):
        cell = ws.cell(1, c)
        check(cell.font.name == "黑体", f"header font {cell.coordinate} {cell.font.name}")
        check(cell.data_type == "s", f"header type {cell.coordinate}")
    check_borders(ws, records + 1, 17)
    for r in range(2, records + 2):
        id_cell = ws.cell(r, 1)
        check(id_cell.data_type == "n" and isinstance(id_cell.value, (int, float)),
              f"ID {id_cell.coordinate} is {id_cell.data_type} {id_cell.value!r}")
        for c in range(2, 18):
            cell = ws.cell(r, c)
            check(cell.value is None or (cell.data_type == "s" and isinstance(cell.value, str)),
                  f"text {cell.coordinate} is {cell.data_type} {cell.value!r}")
    for c in range(1, 18):
        letter = openpyxl.utils.get_column_letter(c)
        widest = max(display_width(str(ws.cell(r, c).value or "")) for r in range(1, records + 2))
        width = ws.column_dimensions[letter].width
        check(width is not None and width >= widest, f"column {letter} width {width} < {widest}")
    ps = ws.page_setup
    check(str(ps.paperSize) == "8", f"paper {ps.paperSize}")
    check(ps.orientation == "landscape", f"orientation {ps.orientation}")
    check(ws.sheet_properties.pageSetUpPr is not None and ws.sheet_properties.pageSetUpPr.fitToPage,
          "fit to page not set")
    # One page wide is the format's default, which a writer may leave out.
    check(str(ps.fitToWidth) in ("1", "None") and str(ps.fitToHeight) == "0",
          f"fit {ps.fitToWidth} x {ps.fitToHeight}")
    check(ws.oddFooter.center.text == "第 &P 页，共 &N 页", f"footer {ws.oddFooter.center.text!r}")
    check(ws.print_title_rows in ("1:1", "$1:$1"), f"print titles {ws.print_title_rows!r}")


def check_scan(path, rows):
    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == ["扫描结果"], f"sheet names {wb.sheetnames}")
    ws = wb["扫描结果"]
    check((ws.max_row, ws.max_column) == (rows + 1, 5), f"extent {ws.max_row}x{ws.max_column}")
    for c in range(1, 6):
        check(ws.cell(1, c).font.b, f"header {ws.cell(1, c).coordinate} not bold")
    check_borders(ws, rows + 1, 5)
    for r in range(2, rows + 2):
        check(isinstance(ws.cell(r, 1).value, str) and ws.cell(r, 1).value.endswith(" "),
              f"row text A{r} {ws.cell(r, 1).value!r}")
        for c in range(2, 6):
            cell = ws.cell(r, c)
            check(cell.value is None or cell.data_type == "s",
                  f"text {cell.coordinate} is {cell.data_type} {cell.value!r}")


check_filing(sys.argv[1], int(sys.argv[2]))
check_scan(sys.argv[3], int(sys.argv[4]))
for f in failures:
    print(f)
sys.exit(1 if failures else 0)
