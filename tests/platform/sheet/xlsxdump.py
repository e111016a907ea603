#!/usr/bin/env python3
"""Prints an .xlsx workbook as JSON, read with the standard library only:
{"sheets": [names in order], "active": index of the active sheet,
 "cells": [[[row, column, "s" or "n", value, number format], ...] per sheet],
 "widths": [{column: width} per sheet]}. Rows and columns count from 1."""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
      "p": "http://schemas.openxmlformats.org/package/2006/relationships"}


def position(ref):
    letters, digits = re.match(r"([A-Z]+)(\d+)$", ref).groups()
    column = 0
    for ch in letters:
        column = column * 26 + ord(ch) - ord("A") + 1
    return int(digits), column


def text_of(node):
    return "".join(t.text or "" for t in node.iter("{%s}t" % NS["m"]))


def main(path):
    with zipfile.ZipFile(path) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels.findall("p:Relationship", NS)}
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            sst = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [text_of(si) for si in sst.findall("m:si", NS)]
        # The number format of each cell style: a custom format's code, else
        # "General" for the built-in 0 and the built-in id as text.
        formats = []
        if "xl/styles.xml" in z.namelist():
            styles = ET.fromstring(z.read("xl/styles.xml"))
            custom = {f.get("numFmtId"): f.get("formatCode") for f in styles.iter("{%s}numFmt" % NS["m"])}
            xfs = styles.find("m:cellXfs", NS)
            for xf in (xfs.findall("m:xf", NS) if xfs is not None else []):
                fid = xf.get("numFmtId", "0")
                formats.append(custom.get(fid, "General" if fid == "0" else fid))
        view = book.find("m:bookViews/m:workbookView", NS)
        out = {"sheets": [], "active": int(view.get("activeTab", "0")) if view is not None else 0,
               "cells": [], "widths": []}
        for sheet in book.findall("m:sheets/m:sheet", NS):
            out["sheets"].append(sheet.get("name"))
            target = targets[sheet.get("{%s}id" % NS["r"])]
            ws = ET.fromstring(z.read("xl/" + target.lstrip("/").replace("xl/", "", 1)))
            cells = []
            for c in ws.iter("{%s}c" % NS["m"]):
                row, column = position(c.get("r"))
                kind = c.get("t", "n")
                v = c.find("m:v", NS)
                if kind == "s":
                    cells.append([row, column, "s", shared[int(v.text)]])
                elif kind == "inlineStr":
                    cells.append([row, column, "s", text_of(c.find("m:is", NS))])
                elif kind == "str":
                    cells.append([row, column, "s", v.text or ""])
                elif v is not None:
                    style = int(c.get("s", "0"))
                    cells.append([row, column, "n", float(v.text),
                                  formats[style] if style < len(formats) else "General"])
            out["cells"].append(cells)
            widths = {}
            for col in ws.iter("{%s}col" % NS["m"]):
                for n in range(int(col.get("min")), int(col.get("max")) + 1):
                    widths[str(n)] = float(col.get("width"))
            out["widths"].append(widths)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
