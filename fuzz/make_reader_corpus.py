#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets of the program's own readers into
fuzz/corpus/<target>/: the lot texts, clock settings, keypad receiver streams, data-link files and
settings store files the unit tests use, each behind the choice bytes its target reads first (see
the target's source). Run by hand after a change of a target's input layout; the fuzz run never
writes here."""

import json
import struct
import sys

sys.dont_write_bytecode = True  # the seeds' writer is imported; leave no cache next to it
import make_corpus  # noqa: E402

CURRENT = 0
NEXT = 1
COMMA = 2


def lot(fields, count=29):
    """A current lot with fields at their numbers, empty fields between them."""
    values = [""] * count
    for number, text in fields.items():
        values[number] = text
    return "#".join(values).encode("latin-1")


FULL_LOT = {0: "Ostrevan", 1: "BV", 2: "12", 3: "Matin", 4: "345", 5: "L'ESPERANCE", 6: "x", 7: "950", 8: "1230.5",
            9: "SOLE", 10: "3", 11: "y", 12: "VID", 13: "30.010", 14: "10", 15: "CAISSE", 16: "250", 17: "no",
            19: "EXTRA", 23: "P\xeache", 28: "2/3"}


def lot_text_seeds():
    row = b"101#MARIE#SOLE#3#E#VID#12#30.5"
    return {
        "full_lot": bytes([CURRENT]) + lot(FULL_LOT),
        "full_lot_comma": bytes([CURRENT | COMMA]) + lot({**FULL_LOT, 8: "1230,5", 13: "30,010"}),
        "two_fields": bytes([CURRENT]) + b"Ostrevan#BV",
        "five_fields": bytes([CURRENT]) + b"a#b#12#c#345",
        "fifty_fields": bytes([CURRENT]) + lot({2: "7", 49: "last"}, 50),
        "fifty_one_fields": bytes([CURRENT]) + lot({2: "7"}, 51),
        "sale_code_signed": bytes([CURRENT]) + lot({2: "+12", 4: "-3", 10: "x", 14: "99999999999"}),
        "sale_code_too_big": bytes([CURRENT]) + lot({2: "2147483648"}),
        "prices_no_number": bytes([CURRENT]) + lot({2: "1", 7: "abc", 8: "1E308"}),
        "empty_current": bytes([CURRENT]),
        "next_three_rows": bytes([NEXT]) + b"|".join([row, b"102#JEAN#BAR", b"103"]),
        "next_row_of_ten": bytes([NEXT | COMMA]) + row + b"#9#10",
        "next_fifteen": bytes([NEXT]) + b"|".join([row] * 15),
        "next_fifty": bytes([NEXT]) + b"|".join([row] * 50),
        "next_fifty_one": bytes([NEXT]) + b"|".join([b"1"] * 51),
        "empty_next": bytes([NEXT]),
    }


def i32(value):
    return struct.pack("<i", value)


def price_change(clock, price, step):
    return bytes([0, clock]) + i32(price) + i32(step)


def settings(clock, good, average, poor, price=0):
    return bytes([1, clock]) + b"".join(i32(v) for v in (5, 7, 2, 1, price, good, average, poor, 3000, 0))


def latency(ms):
    return bytes([2]) + struct.pack("<q", ms)


def grade(value):
    return bytes([3]) + i32(value)


def clock_settings_seeds():
    thresholds = settings(1, 100, 200, 400)
    return {
        "grades_by_latency": thresholds + b"".join(latency(ms) for ms in (0, 100, 101, 200, 201, 400, 401, -1)),
        "prices_in_steps": price_change(1, 1234, 5) + price_change(1, 1234, 0) + price_change(1, -1234, 5),
        "other_clock": settings(2, 1, 2, 3, 500) + price_change(2, 99, 1) + latency(50),
        "no_clock_selected": bytes([4, 0]) + latency(10) + bytes([4, 2]) + thresholds + latency(10),
        "shown_grades": b"".join(grade(g) for g in (4, 4, 0, 1, 2, 3, 7, -1)),
        "blocked_buyer": thresholds + latency(50) + bytes([5, 0x02]) + latency(50) + bytes([5, 0x11]) + bytes([5, 0]),
        "settings_price": settings(1, 10, 20, 30, 1235) + price_change(1, 777, 5),
    }


def keypad_seeds():
    return {
        "presses": b"\x03:012+/345-250/999*\r:012=100\r",
        "steps_and_winners": b"\x03" + b"," * 10 + b":001+003\r" + b"," * 10 + b".M.m",
        "malformed": b"\x03:012+/01\r:012+\r",
        "prompts": b"\x03>>>>:012+\r>",
        "marks_and_errors": b"\x00;500B/500*/500*\r;500-\n",
        "bare_colons": b"\x03::\r;\r:/\r",
        "overlong_line": b"\x33:" + b"7" * 3000,
        "text_lines": b"\x03RC6 V1.2\rhello\n\r\n",
    }


def utf16(text, bom=b"\xff\xfe", codec="utf-16-le"):
    return bom + text.encode(codec)


UDL = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"


def data_link_seeds():
    standard = ("Provider=SQLOLEDB.1;Password=\"a;b\"\"c\";Persist Security Info=True;User ID=sa;"
                "Initial Catalog=desk;Data Source=127.0.0.1")
    return {
        "standard": utf16(UDL + standard + "\r\n"),
        "big_endian": utf16(UDL + "Provider=MSDASQL.1;Data Source=desk\r\n", b"\xfe\xff", "utf-16-be"),
        "single_quotes": utf16(UDL + "A='it''s;here' ; B = plain value ;\r\n"),
        "doubled_equals": utf16(UDL + "Key==Name=1;x=\r\n"),
        "no_header": utf16("Provider=SQLOLEDB.1\r\n"),
        "two_init_strings": utf16(UDL + "A=1\r\nB=2\r\n"),
        "unclosed_quote": utf16(UDL + "A=\"open\r\n"),
        "key_twice": utf16(UDL + "A=1;a=2\r\n"),
        "no_equals": utf16(UDL + "A=1;B\r\n"),
        "no_bom": UDL.encode("utf-16-le"),
        "odd_size": utf16(UDL + "A=1") + b"\x00",
        "lone_surrogate": utf16(UDL + "A=") + b"\x00\xd8" + utf16("\r\n", b""),
    }


def store(keys):
    return json.dumps({"keys": keys}, indent=4).encode("utf-8")


def key(path, *values):
    return {"path": path, "values": [{"name": n, "type": t, "value": v} for n, t, v in values]}


def registry_seeds():
    zmt = key("SOFTWARE\\ZMT\\MessageManager", ("UnicastPort", "integer", 8001), ("ServerAddress", "text", "127.0.0.1"),
              ("Note", "text", "caf\xe9 \x01"))
    return {
        "settings": store([key("SOFTWARE"), key("SOFTWARE\\ZMT"), zmt]),
        "empty": store([]),
        "integer_limits": store([key("A", ("low", "integer", -2147483648), ("high", "integer", 2147483647))]),
        "integer_too_big": store([key("A", ("x", "integer", 2147483648))]),
        "integer_fraction": store([key("A", ("x", "integer", 1.5))]),
        "text_as_number": store([key("A", ("x", "text", 3))]),
        "unknown_type": store([key("A", ("x", "binary", "00"))]),
        "odd_paths": store([key("\\SOFTWARE\\\\ZMT\\", ("v", "text", "1")), key("software\\zmt", ("V", "text", "2"))]),
        "name_twice": store([key("A", ("v", "text", "1"), ("V", "integer", 2))]),
        "empty_path": store([key("", ("v", "text", "1"))]),
        "not_json": b"{\"keys\": [",
        "no_keys": b"{\"other\": []}",
        "wide_character": store([key("A", ("v", "text", "\u20ac"))]),
    }


def main():
    make_corpus.write({
        "lot_texts": lot_text_seeds(),
        "clock_screen_settings": clock_settings_seeds(),
        "keypad_lines": keypad_seeds(),
        "data_link_file": data_link_seeds(),
        "registry_store_file": registry_seeds(),
    })


if __name__ == "__main__":
    main()
