"""harmodyne-sim driven by pyserial's RFC 2217 client: the demo vehicle's
blink-code unit is read through command packets under the DTR strobe, and the
simulator's trace records the bytes and DTR changes.

usage: pyserial_client_test.py PATH-TO-harmodyne-sim
"""
import os
import subprocess
import sys
import tempfile
import time

import serial


def command(port, *body):
    packet = bytes(body)
    port.dtr = False
    port.write(packet + bytes([sum(packet) & 0xFF]))
    port.flush()
    port.dtr = True


def read_report(port):
    length = port.read(1)
    if not length:
        return None
    rest = port.read(length[0])
    packet = length + rest
    assert len(rest) == length[0], "report cut off: %s" % packet.hex()
    assert sum(packet[:-1]) & 0xFF == packet[-1], "bad checksum: %s" % packet.hex()
    return packet


def main():
    trace = tempfile.NamedTemporaryFile(suffix=".trace", delete=False).name
    sim = subprocess.Popen([sys.argv[1], "--time-scale", "20", "--once", "--trace", trace],
                           stdout=subprocess.PIPE, text=True)
    try:
        url = sim.stdout.readline().strip().split(" on ")[-1]
        assert url.startswith("rfc2217://"), url
        port = serial.serial_for_url(url, baudrate=115200, timeout=2)
        command(port, 0x03, 0x06, 0xBE)              # line set-up for slow codes
        command(port, 0x04, 0x0B, 0x13, 0x88)        # read, line shorted 5000 ms
        subcodes, digits = [], []
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            report = read_report(port)
            assert report is not None, "the simulator stopped answering"
            assert report[1] == 0xF5, report.hex()
            subcodes.append(report[2])
            if report[2] == 4:
                digits.append(report[4])
            if report[2] in (5, 6, 7):
                break
        port.close()
        assert subcodes == [1, 2, 3, 4, 4, 4, 4, 7], subcodes
        assert digits == [2, 3, 1, 2], digits
        sim.wait(timeout=10)
        with open(trace) as f:
            text = f.read()
        assert "DTR inactive" in text and ">  03 06 BE C7" in text and "<  05 F5 07" in text, text
        print("ok: code %s read through pyserial" % "".join(map(str, digits)))
    finally:
        if sim.poll() is None:
            sim.kill()
        os.unlink(trace)


main()
