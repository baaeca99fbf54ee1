#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: the frames and message
texts the unit tests use, each behind the choice bytes its target reads first (see the target's
source). Run by hand after a change of a target's input layout; the fuzz run never writes here."""

import pathlib
import shutil
import zlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

SOH, STX, ETX, DLE = b"\x01", b"\x02", b"\x03", b"\x10"
# The manager's default cipher settings.
KEY, C1, C2 = 0x5A3C, 0x6B1D, 0x2F47


def checksum(data):
    total = 0xFF
    for byte in data:
        total ^= byte
    return total


def escape(data):
    out = bytearray()
    for byte in data:
        if byte in (1, 2, 3, 0x10):
            out += DLE
        out.append(byte)
    return bytes(out)


def ovuce(text):
    """The start/text/end frame of a message text."""
    name, _, rest = text.partition(b";")
    body = escape(rest) + ETX
    return SOH + name + STX + body + bytes([checksum(body)])


def encrypt(data):
    running, out = KEY, bytearray()
    for byte in data:
        sealed = byte ^ (running >> 8)
        out.append(sealed)
        running = ((running + sealed) * C1 + C2) & 0xFFFF
    return bytes(out)


def tag(byte):
    return DLE + bytes([byte])


def tagged(name, data, flags=0, body=None, cc=(1, 2, 3), use=0x0F, sender=b"2201GE01", client=b"BUYER01",
           address=b"127.0.0.2", port=b"4000", serials=(b"17", b"9")):
    """A tagged frame; use holds the header, start-of-text, end-of-text and check-byte bits."""
    body = name + b";" + data if body is None else body
    frame = tag(cc[0]) if use & 1 else b""
    frame += tag(0xBD) + str(flags).encode() + tag(0xBE) + b"-1" + tag(0xC7) + address + tag(0xC8) + port
    frame += tag(0xBF) + sender + tag(0xC0) + client + tag(0xC1) + serials[0] + tag(0xC2) + b"4"
    frame += tag(0xC3) + serials[1]
    frame += (tag(cc[1]) if use & 2 else b"") + tag(0xC5) + body + (tag(cc[2]) if use & 4 else b"")
    return frame + tag(0xC6) + bytes([checksum(body)])


AWKWARD = b"\x01\x02\x03\x10\x10\x03\x10#\x10\x04\x05\x00\xc9\xff"


def ovuce_seeds():
    plain = b"AB;17;0;1;250;"
    packed_text = b"AB;17;0;" + b"z" * 200 + b";"
    compressed = zlib.compress(packed_text, 9)
    return {
        "x_abc": b"\x00" + ovuce(b"X;abc"),
        "tcp_message": b"\x00" + ovuce(plain),
        "unicast_message": b"\x01" + ovuce(b"AB;7;17;0;1;250;"),
        "server_on_unicast_port": b"\x02" + ovuce(b"AB;7;17;0;1;250;"),
        "awkward_values": b"\x00" + ovuce(b"AB;17;3;" + AWKWARD + b";" + AWKWARD + b";"),
        "check_alive": b"\x00" + ovuce(b"_CA;BUYER01;0"),
        "announce_unnamed_peer": b"\x04" + ovuce(b"_UCI;2201GE01"),
        "confirm": b"\x00" + ovuce(b"_UCC;7;127.0.0.1"),
        "inner_underscore": b"\x00" + ovuce(b"A_B;12;1;x;"),
        "wrong_check_byte": b"\x00" + ovuce(plain)[:-1] + b"\x55",
        "no_check_byte": b"\x08" + ovuce(plain)[:-1],
        "two_frames": b"\x00" + ovuce(plain) + ovuce(b"XY;1;2;\x03;"),
        "bad_serials": b"\x0c" + ovuce(b"AB;17;x;1;"),
        "compressed": b"\x10" + ovuce(b";" + compressed + b";"),
        "encrypted": b"\x20" + ovuce(b";" + encrypt(plain) + b";"),
        "compressed_encrypted": b"\x30" + ovuce(b";" + encrypt(compressed) + b";"),
    }


def tagged_seeds():
    defaults = bytes([0x0F, 1, 2, 3])
    compressed = zlib.compress(b"AB;" + b"1;250;" * 40, 9)
    seeds = {
        "full_record": defaults + tagged(b"AB", b"1;250;x\x01\x02\x03\xc9;"),
        "byte_for_byte": defaults + tagged(b"N", b"v;", sender=b"S", client=b"C", address=b"h", port=b"5",
                                           serials=(b"7", b"2")),
        "own_control_chars": bytes([0x0F]) + b"HTE" + tagged(b"AB", b"1;", cc=tuple(b"HTE")),
        "announce": bytes([0x4F, 1, 2, 3]) + tagged(b"_UCI", b"2201GE01"),
        "compressed": defaults + tagged(b"", b"", flags=1, body=compressed),
        "encrypted": defaults + tagged(b"", b"", flags=2, body=encrypt(b"AB;1;250;")),
        "wrong_check_byte": defaults + tagged(b"AB", b"1;")[:-1] + b"\x00",
        "body_holds_its_end": defaults + tagged(b"AB", b"a\x10\x03b;"),
    }
    for use in (0x00, 0x03, 0x05, 0x0A, 0x0C):
        seeds[f"settings_{use:02x}"] = bytes([use, 1, 2, 3]) + tagged(b"AB", b"1;250;", use=use)
    return seeds


def dispatch_seeds():
    return {
        "plain": b"\x00Tr;abc;12;T;1.5;",
        "escaped_delimiter": b"\x00Tr;x\x10\xc9y;-2147483648;yes;1,5;",
        "comma_system": b"\x01Tr;a;7;N;1,25;",
        "empty_values": b"\x00Tr;;;;;",
        "trigger_only": b"\x00Tr",
        "out_of_range": b"\x00Tr;a;99999999999;0;1.234,5;",
        "exponents": b"\x01Tr;a;+5;j;1E308;",
        "tiny_float": b"\x00Tr;a;1;o;4.94065645841247E-324;",
        "surplus_fields": b"\x08Tr;a;1;T;2;more;and more;",
        "no_delimiter": b"\x02Tr;a;1;T;2.5;",
        "long_delimiter": b"\x0cTr;;a;;1;;T;;2.5;;",
        "hash_delimiter": b"\x0eTr#a#1#T#2.5#",
    }


def cutting_seeds():
    first = ovuce(b"AB;17;0;1;250;")
    second = ovuce(b"XY;18;0;\x03\x0d;")
    stream = first + second + first
    tagged_stream = tagged(b"AB", b"1;") + tagged(b"CD", b"2;")
    return {
        # settings, pieces - 1, the length of each piece but the last, stream
        "whole": b"\x00\x00" + stream,
        "split_in_frames": bytes([0, 2, len(first), len(second)]) + stream,
        "split_everywhere": bytes([0, 7, 1, 2, 3, 5, 7, 11, 13]) + stream,
        "after_end_byte": bytes([0, 1, len(first) - 1]) + stream,
        "no_line_ends_split": bytes([1, 3, 9, 9, 9]) + stream,
        "tagged_whole": b"\x02\x00" + tagged_stream,
        "tagged_split": bytes([3, 2, 20, 40]) + tagged_stream,
        "half_frame": bytes([0, 1, 10]) + first[:20],
    }


def internal_seeds():
    def record(operation, addressing, data, name=None):
        head = bytes([operation, addressing])
        if name is not None:
            head += bytes([len(name)]) + name
        return head + bytes([len(data)]) + data

    tick = bytes([15, 0])
    announce = record(0, 0x00, b"2201GE01")
    leave = record(2, 0x00, b"2201GE01")
    return {
        "announce_confirm": announce + record(1, 0x00, b"7;127.0.0.1"),
        "announce_twice_leave_twice": announce + announce + leave + leave,
        "check_alive": announce + record(3, 0x00, b"BUYER01;1000") + record(4, 0x00, b"2201GE01"),
        "missed_check_alives": announce + tick + tick + tick + tick + bytes([15, 0x80]) + tick,
        "port_info": announce + record(5, 0x00, b"UnicastUdp;8001"),
        "message_settings": announce + record(6, 0x00, b"Tr\xc91\xc90\xc90\xc91000\xc9100\xc91\xc9200\xc9\r\n"),
        "ack": record(7, 0x10, b"Tr;2201GE01;5;1"),
        "join_request": announce + record(8, 0x01, b"2;2;127.0.0.1;0;0;NODE9;F"),
        "join_answer": record(9, 0x00, b"2;5"),
        "release": announce + record(10, 0x01, b"2"),
        "locations": record(11, 0x10, b"LOC1;3") + record(12, 0x10, b"LOC1;3"),
        "report": record(13, 0x00, b"gap report"),
        "named": record(14, 0x00, b"free text", name=b"_RMM"),
        "server_announce": record(0, 0x02, b"2201GE01") + record(0, 0x42, b"NODE5") + record(2, 0x42, b"NODE5"),
    }


def main():
    targets = {
        "ovuce_frame_reader": ovuce_seeds(),
        "tagged_frame_reader": tagged_seeds(),
        "typed_part_dispatch": dispatch_seeds(),
        "tcp_frame_cutting": cutting_seeds(),
        "internal_commands": internal_seeds(),
    }
    write(targets)


def write(targets):
    """Replaces each target's corpus folder with its seeds, a dict of file names to bytes."""
    for target, seeds in targets.items():
        folder = CORPUS / target
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
