"""An independent RFC 2217 server for the client's tests: pyserial's own
PortManager in front of a loopback port that records what reaches it.

Prints the TCP port on the first line, serves one client, then prints one line
per event in the order the port saw them: "CONFIG baud bits parity stop",
"DTR 0|1", "DATA xx xx", "PURGE". With --close-after N it instead sends N
bytes of a cut-off Telnet sequence and closes the connection.
"""
import socket
import sys
import threading

import serial.rfc2217
from serial.urlhandler.protocol_loop import Serial as LoopSerial

events = []


class RecordingPort(LoopSerial):
    def _reconfigure_port(self):
        super()._reconfigure_port()
        events.append("CONFIG %d %d %s %s" % (self._baudrate, self._bytesize, self._parity, self._stopbits))

    def _update_dtr_state(self):
        events.append("DTR %d" % int(self._dtr_state))

    def write(self, data):
        events.append("DATA " + " ".join("%02X" % b for b in bytes(data)))
        return super().write(data)

    def reset_input_buffer(self):
        events.append("PURGE")
        super().reset_input_buffer()


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.sock.sendall(data)


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("listening on 127.0.0.1:%d" % listener.getsockname()[1], flush=True)
    client, _ = listener.accept()
    if len(sys.argv) > 2 and sys.argv[1] == "--close-after":
        client.sendall(b"\x41\xff\xfa\x2c"[: int(sys.argv[2])])
        client.close()
        return
    port = RecordingPort("loop://", timeout=0.05)
    connection = Connection(client)
    manager = serial.rfc2217.PortManager(port, connection)
    running = True

    def forward():
        while running:
            data = port.read(64)
            if data:
                connection.write(b"".join(manager.escape(data)))

    forwarder = threading.Thread(target=forward, daemon=True)
    forwarder.start()
    while True:
        data = client.recv(1024)
        if not data:
            break
        for byte in manager.filter(data):  # byte by byte, so DTR changes keep their place
            port.write(byte)
    running = False
    forwarder.join()
    for event in events:
        print(event)


main()
