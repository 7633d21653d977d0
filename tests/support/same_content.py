#!/usr/bin/python3
"""Whether two files Corvane wrote hold the same content: a workbook cell for cell (its
type and value, the sheets' names, frozen panes and filters), a GeoPackage row for row in
every table (but the time gpkg_contents says it was written), anything else byte for
byte. Exit status 0 when they do; what differs on standard error otherwise.

    tests/support/same_content.py FILE OTHER_FILE
"""
import sqlite3
import sys


def workbook(path):
    import openpyxl
    sheets = []
    for sheet in openpyxl.load_workbook(path).worksheets:
        cells = [[(c.data_type, c.value) for c in row] for row in sheet.iter_rows()]
        sheets.append((sheet.title, sheet.freeze_panes, sheet.auto_filter.ref, cells))
    return sheets


def geopackage(path):
    database = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    tables = [name for (name,) in database.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
    content = {}
    for table in tables:
        columns = [row[1] for row in database.execute(f'PRAGMA table_info("{table}")')
                   if not (table == "gpkg_contents" and row[1] == "last_change")]
        names = ", ".join(f'"{column}"' for column in columns)
        content[table] = (columns, database.execute(f'SELECT {names} FROM "{table}"').fetchall())
    content["application_id"] = database.execute("PRAGMA application_id").fetchall()
    content["user_version"] = database.execute("PRAGMA user_version").fetchall()
    return content


def content(path):
    if path.endswith(".xlsx"):
        return workbook(path)
    if path.endswith(".gpkg"):
        return geopackage(path)
    with open(path, "rb") as file:
        return file.read()


first, second = sys.argv[1], sys.argv[2]
if content(first) != content(second):
    print(f"{first} and {second} differ", file=sys.stderr)
    sys.exit(1)
