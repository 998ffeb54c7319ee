"""A pointer for tests under a wlroots compositor: a Wayland client of its own that speaks the
wire protocol directly (no binding library is packaged) and drives the compositor's virtual
pointer (zwlr_virtual_pointer_v1): absolute moves over the output and button presses. While it
is connected the seat has a pointer, so the program under test binds one and gets its events.

    with VirtualPointer(socket_path, 1280, 1024) as p:
        p.move(100, 200)
        p.click()
"""
import socket
import struct
import time

BTN_LEFT = 0x110


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    def __init__(self, path, width, height):
        self.path, self.width, self.height = path, width, height
        self.sock = None
        self.next_id = 2
        self.buffer = b""

    def __enter__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(self.path)
        registry = self._new_id()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        globals_ = self._roundtrip(registry)
        found = [g for g in globals_ if g[1] == "zwlr_virtual_pointer_manager_v1"]
        if not found:
            raise RuntimeError("the compositor has no virtual pointer")
        name, interface, version = found[0]
        self.manager = self._new_id()
        self._send(registry, 0, struct.pack("<I", name) + _string(interface)
                   + struct.pack("<II", min(version, 1), self.manager))  # wl_registry.bind
        self.pointer = self._new_id()
        # create_virtual_pointer(seat = none: the compositor's default, new_id)
        self._send(self.manager, 0, struct.pack("<II", 0, self.pointer))
        self._roundtrip(registry)
        return self

    def __exit__(self, *exc):
        if self.sock:
            try:
                self._send(self.pointer, 8, b"")  # destroy
            except OSError:
                pass
            self.sock.close()

    def _new_id(self):
        i = self.next_id
        self.next_id += 1
        return i

    def _send(self, obj, opcode, args):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args)

    def _roundtrip(self, registry):
        """wl_display.sync and read until its callback is done; returns the registry's globals
        announced meanwhile."""
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))
        globals_ = []
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < (struct.unpack_from("<I", self.buffer, 4)[0] >> 16):
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise RuntimeError("the compositor closed the connection")
                self.buffer += chunk
            obj, word = struct.unpack_from("<II", self.buffer)
            size, opcode = word >> 16, word & 0xFFFF
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if obj == 1 and opcode == 0:  # wl_display.error
                oid, code = struct.unpack_from("<II", body)
                raise RuntimeError(f"protocol error {code} on object {oid}")
            if obj == registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                (version,) = struct.unpack_from("<I", body, 8 + length + (-length % 4))
                globals_.append((name, interface, version))
            if obj == callback and opcode == 0:  # wl_callback.done
                return globals_

    def _stamp(self):
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def move(self, x, y):
        # motion_absolute(time, x, y, x_extent, y_extent), then frame
        self._send(self.pointer, 1, struct.pack("<IIIII", self._stamp(), int(x), int(y),
                                                self.width, self.height))
        self._send(self.pointer, 4, b"")
        self._roundtrip(None)

    def button(self, pressed, button=BTN_LEFT):
        self._send(self.pointer, 2, struct.pack("<III", self._stamp(), button, 1 if pressed else 0))
        self._send(self.pointer, 4, b"")
        self._roundtrip(None)

    def click(self, x=None, y=None):
        if x is not None:
            self.move(x, y)
        self.button(True)
        self.button(False)
