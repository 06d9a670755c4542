#!/usr/bin/env python3
"""Writes the corpus of broken data files, one file per fault, and
expected.txt, which names the reason each must be rejected for.

The files are committed; rerun this script after changing it.
"""
import os
import struct


def record(energy, detail, symbol, line, formula, line_len=None, formula_len=None):
    line_bytes = line + b"\0"
    formula_bytes = formula + b"\0"
    sym = (symbol + b"\0\0")[:2]
    return struct.pack(
        "<II2sBB", energy, detail, sym,
        len(line_bytes) if line_len is None else line_len,
        len(formula_bytes) if formula_len is None else formula_len,
    ) + line_bytes + formula_bytes


def image(records, count=None, size_delta=0, magic=b"VANTELIX"):
    body = b"".join(records)
    total = 16 + len(body)
    n = len(records) if count is None else count
    return magic + struct.pack("<II", n, total + size_delta) + body


C_1S = record(28420, 0, b"C", b"1s", b"C")
CASES = {
    "empty_file": (b"", "DATABASE_TOO_SMALL"),
    "too_small_15_bytes": (image([])[:15], "DATABASE_TOO_SMALL"),
    "magic_lower_case": (image([C_1S], magic=b"vantelix"), "DATABASE_BAD_MAGIC"),
    "size_field_plus_one": (image([C_1S], size_delta=1), "DATABASE_BAD_SIZE_FIELD"),
    "size_field_minus_one": (image([C_1S], size_delta=-1), "DATABASE_BAD_SIZE_FIELD"),
    "count_one_too_large": (image([C_1S], count=2), "DATABASE_RECORD_TRUNCATED"),
    "count_maximum": (image([C_1S], count=0xFFFFFFFF), "DATABASE_RECORD_TRUNCATED"),
    "head_cut_short": (image([C_1S[:8]], count=1), "DATABASE_RECORD_TRUNCATED"),
    "line_length_overshoots": (image([record(1, 0, b"C", b"1s", b"C", line_len=200)]),
                               "DATABASE_RECORD_TRUNCATED"),
    "formula_length_overshoots": (image([record(1, 0, b"C", b"1s", b"C", formula_len=255)]),
                                  "DATABASE_RECORD_TRUNCATED"),
    "line_length_zero": (image([record(1, 0, b"C", b"", b"C", line_len=0)]),
                         "DATABASE_EMPTY_LENGTH"),
    "formula_length_zero": (image([record(1, 0, b"C", b"1s", b"", formula_len=0)]),
                            "DATABASE_EMPTY_LENGTH"),
    "line_not_terminated": (image([record(1, 0, b"C", b"1s", b"C", line_len=2) + b"\0"]),
                            "DATABASE_TEXT_UNTERMINATED"),
    "formula_not_terminated": (image([C_1S, record(1, 0, b"C", b"1s", b"Fe", formula_len=2)
                                      + b"\0"]),
                               "DATABASE_TEXT_UNTERMINATED"),
    "line_holds_nul": (image([record(1, 0, b"C", b"1\0s", b"C")]), "DATABASE_TEXT_HAS_NUL"),
    "formula_holds_nul": (image([record(1, 0, b"C", b"1s", b"Fe\0O")]), "DATABASE_TEXT_HAS_NUL"),
    "symbol_nul_then_letter": (image([C_1S, record(1, 0, b"\0X", b"1s", b"C")]),
                               "DATABASE_BAD_SYMBOL"),
    "symbol_control_byte": (image([record(1, 0, b"C\n", b"1s", b"C")]), "DATABASE_BAD_SYMBOL"),
    "symbol_eight_bit_byte": (image([record(1, 0, b"\xC3\xA9", b"1s", b"C")]),
                              "DATABASE_BAD_SYMBOL"),
    "detail_prefix_line_feed": (image([record(1, 0x0A000001, b"C", b"1s", b"C")]),
                                "DATABASE_BAD_DETAIL_PREFIX"),
    "detail_prefix_escape": (image([record(1, 0x9B000001, b"C", b"1s", b"C")]),
                             "DATABASE_BAD_DETAIL_PREFIX"),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "expected.txt"), "w") as listing:
        for name, (data, reason) in sorted(CASES.items()):
            with open(os.path.join(here, name + ".bin"), "wb") as out:
                out.write(data)
            listing.write("%s.bin %s\n" % (name, reason))


if __name__ == "__main__":
    main()
