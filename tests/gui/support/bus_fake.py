"""What the stand-ins for the desktop's bus services share: the fake runs as a script under its
own dbus-run-session, reports events as marked JSON lines on stdout and takes commands as JSON
lines on stdin, ending when stdin closes; its first event is "ready", with the bus address."""
import json
import subprocess
import threading
import time


class BusFake:
    def __init__(self, script, mark, name):
        self.script, self.mark, self.name = script, mark, name
        self.events = []
        self._cond = threading.Condition()
        self.proc = None

    def __enter__(self):
        self.proc = subprocess.Popen(["dbus-run-session", "--", "/usr/bin/python3", self.script,
                                      *getattr(self, "args", ())],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.address = self.wait_for("ready", timeout=20)["address"]
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self._reader.join(5)
        self.proc.stdout.close()

    def _read(self):
        for line in self.proc.stdout:
            if not line.startswith(self.mark):
                continue
            with self._cond:
                self.events.append(json.loads(line[len(self.mark):]))
                self._cond.notify_all()

    def _send(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()

    def find(self, event, **fields):
        with self._cond:
            return [e for e in self.events
                    if e["event"] == event and all(e.get(k) == v for k, v in fields.items())]

    def wait_for(self, event, timeout=20.0, count=1, **fields):
        """Waits until `count` events of the kind (with these fields) were reported; returns the
        last of them."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                found = [e for e in self.events
                         if e["event"] == event and all(e.get(k) == v for k, v in fields.items())]
                if len(found) >= count:
                    return found[count - 1]
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise AssertionError(f"no {event} {fields} from the {self.name} within "
                                         f"{timeout}s; saw {self.events}")
                self._cond.wait(min(left, 0.5))
