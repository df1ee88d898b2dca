"""Writes the seed corpus of xlsx_fuzz into the folder given: the fixture workbooks as they
are, their XML parts joined by NUL bytes (the fuzzer's parts form, see fuzz_xlsx_reader.cpp),
and a few hostile packages and parts.

usage: make_fuzz_seeds.py OUTDIR [more .xlsx files...]
"""
import io
import os
import struct
import sys
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
books = [os.path.join(here, "fixtures", "workbook.xlsx")] + sys.argv[2:]


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def parts_seed(workbook, sheet, strings=b"", styles=b"", rels=None):
    pieces = [workbook, sheet, strings, styles] + ([rels] if rels is not None else [])
    return b"\0".join(pieces)


for i, path in enumerate(books):
    data = open(path, "rb").read()
    write(f"book{i}.xlsx", data)
    z = zipfile.ZipFile(io.BytesIO(data))
    names = {n.lower(): n for n in z.namelist()}
    get = lambda n: z.read(names[n]) if n in names else b""
    sheets = sorted(n for n in names if n.startswith("xl/worksheets/sheet"))
    for k, sheet in enumerate(sheets):
        write(f"book{i}-parts{k}", parts_seed(get("xl/workbook.xml"), get(sheet),
                                             get("xl/sharedstrings.xml"), get("xl/styles.xml")))

sheet = lambda body: (b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                      b"<sheetData>" + body + b"</sheetData></worksheet>")
strings = b"<sst><si><t>a</t></si></sst>"
write("huge-sst-index", parts_seed(b"", sheet(b'<row><c t="s"><v>4294967296000</v></c></row>'), strings))
write("far-reference", parts_seed(b"", sheet(b'<row><c r="XFD1048576"><v>1</v></c></row>'
                                             b'<row r="1"><c r="ZZZZ99999999"><v>1</v></c></row>')))
write("deep-nesting", parts_seed(b"", sheet(b"<x>" * 200 + b"</x>" * 200)))

# A stored entry whose central directory claims 3 GB.
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
    z.writestr("xl/workbook.xml", b"<workbook/>")
data = bytearray(buf.getvalue())
central = data.find(b"PK\x01\x02")
struct.pack_into("<I", data, central + 24, 3 * 1024 ** 3)
write("claims-gigabytes.zip", bytes(data))
