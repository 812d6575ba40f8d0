"""End-to-end harness: the real Tavrel.exe under Wine and Xvfb, driven from outside.

A test is a function `test_<name>(ctx)` in tests/e2e/test_*.py. `ctx` is a Context:

    app = ctx.start_tavrel(args=["debug"], ini="...", simconnect=True)   # a fresh folder each time
                                                   # (shown=False: it starts in the notification area)
    app.wait(lambda: "Hook SET" in app.log())                            # poll with a bound
    target = ctx.start_target()          # key-logging window; start it AFTER Tavrel (global hook)
    ctx.key("F5")                        # xdotool key into the focused target
    target.wait_chars("hello\r")
    app.close(); app.wait_exit()
    assert "[Macro.0]" in app.ini_text()

Everything waits by polling (`wait_until`) with generous bounds; nothing sleeps a fixed time to let
something happen. Each test runs against its own Wine server (killed after the test), so hooks and
windows never leak from one test to the next.
"""

import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class TestFailure(AssertionError):
    pass


def wait_until(condition, timeout=20.0, interval=0.1, what="condition"):
    """Polls `condition` until it returns a truthy value; returns that value or raises."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as e:  # a probe may fail while a window is still being made
            last_error = e
        if time.monotonic() > deadline:
            raise TestFailure(f"timed out after {timeout:.0f}s waiting for {what}"
                              + (f" (last error: {last_error})" if last_error else ""))
        time.sleep(interval)


def to_windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Probe:
    """A long-lived tools/probe.exe: one command per line, one answer per line."""

    def __init__(self, ctx):
        self.proc = subprocess.Popen([ctx.wine, os.path.join(ctx.build, "tools", "probe.exe")],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=ctx.env, text=True,
                                     encoding="latin-1", bufsize=1)
        # Answers come through a reader thread so that a probe that hangs fails the test instead
        # of the whole run.
        self.answers = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for answer in self.proc.stdout:
            self.answers.put(answer)
        self.answers.put("")

    def ask(self, line, timeout=90.0):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        try:
            answer = self.answers.get(timeout=timeout)
        except queue.Empty:
            self.proc.kill()
            raise TestFailure(f"probe gave no answer within {timeout:.0f}s to: {line}")
        if not answer:
            raise TestFailure(f"probe died on: {line}")
        answer = answer.rstrip("\n")
        status, _, payload = answer.partition(" ")
        payload = payload.replace("\\n", "\n").replace("\\\\", "\\")
        if status != "OK":
            raise TestFailure(f"probe: {line}: {payload}")
        return payload

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


class TavrelApp:
    """One running Tavrel.exe in its own folder (so tavrel.ini belongs to the test)."""

    def __init__(self, ctx, args=(), ini=None, simconnect=None, folder=None, cwd=None, env=None, shown=True):
        self.ctx = ctx
        self.folder = folder or tempfile.mkdtemp(prefix="tavrel-e2e-", dir=ctx.workdir)
        for name in ("Tavrel.exe", "Keytrap.dll"):
            # A folder made ready by the test (perhaps one that cannot be written) keeps its copy.
            if not os.path.exists(os.path.join(self.folder, name)):
                shutil.copy(os.path.join(ctx.build, name), self.folder)
        if simconnect:
            # simconnect names a folder of the build holding a SimConnect.dll, e.g. "simstub".
            shutil.copy(os.path.join(ctx.build, simconnect, "SimConnect.dll"), self.folder)
        if ini is not None:
            with open(self.ini_path, "wb") as f:
                f.write(ini.encode("latin-1") if isinstance(ini, str) else ini)
        self.proc = ctx.spawn([os.path.join(self.folder, "Tavrel.exe"), *args], cwd=cwd or self.folder, env=env)
        self.probe = ctx.probe()
        self.probe.ask("wait 60000")
        # The window exists, with its caption, while its start-up sequence still runs; it is shown
        # once that is over (unless it starts in the notification area: shown=False).
        if shown:
            wait_until(lambda: self.probe.ask("shown") == "1", what="the main window to be shown")
        wait_until(lambda: self.probe.ask("caption") == "Tavrel", what="the main window")

    @property
    def ini_path(self):
        return os.path.join(self.folder, "tavrel.ini")

    def ini_text(self):
        with open(self.ini_path, "rb") as f:
            return f.read().decode("latin-1")

    def ask(self, line):
        return self.probe.ask(line)

    def status(self, panel):
        return self.ask(f"status {panel}")

    def text(self, control_id):
        return self.ask(f"text {control_id}")

    def log(self):
        """The debug log's lines (the Debug log tab must be shown: start with "debug")."""
        from ids import IDC_MEMO
        return self.text(IDC_MEMO).replace("\r", "").split("\n")

    def wait(self, condition, timeout=20.0, what="condition"):
        return wait_until(condition, timeout=timeout, what=what)

    def registrations(self):
        """The debug log's simulator registration lines ("SC: ..."), in order."""
        return [line for line in self.log() if line.startswith("SC: ")]

    def wait_log(self, line, timeout=20.0):
        return self.wait(lambda: line in self.log(), timeout, what=f"log line {line!r}")

    def close(self):
        self.ask("close")

    def wait_exit(self, timeout=30.0):
        wait_until(lambda: self.proc.poll() is not None, timeout=timeout, what="Tavrel to exit")

    def running(self):
        return self.proc.poll() is None


class KeyTarget:
    """tools/keylog.exe: a window that records the key messages it receives."""

    def __init__(self, ctx):
        self.ctx = ctx
        fd, self.path = tempfile.mkstemp(prefix="keylog-", suffix=".txt", dir=ctx.workdir)
        os.close(fd)
        os.unlink(self.path)
        # Every target has the same title: this one's X window is the one that was not there before.
        earlier = set(self._windows())
        self.proc = ctx.spawn([os.path.join(ctx.build, "tools", "keylog.exe"), to_windows_path(self.path)])
        wait_until(lambda: "READY 0" in self.lines(), what="the key target window")
        self.xid = wait_until(lambda: [x for x in self._windows() if x not in earlier],
                              what="the key target's X window")[0]
        self.focus()

    def _windows(self):
        return self.ctx.xdotool("search", "--name", "^Tavrel key target$").split()

    def has_focus(self):
        focus = [line for line in self.lines() if line.startswith("FOCUS ")]
        return bool(focus) and focus[-1] == "FOCUS 1"

    def focus(self):
        """Gives the target the keyboard focus and waits until the window has it."""
        # Without a window manager Wine takes the focus from its own activations, not from the X
        # focus: a probe command that activates Tavrel must give the focus back itself.
        self.ctx.xdotool("windowfocus", "--sync", self.xid)
        wait_until(self.has_focus, what="the key target to have the focus")

    def lines(self):
        try:
            with open(self.path, encoding="latin-1") as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def events(self):
        """Key messages after READY, e.g. ["KEYDOWN 65 0", "CHAR 97", "KEYUP 65"]."""
        lines = self.lines()
        events = lines[lines.index("READY 0") + 1:] if "READY 0" in lines else []
        return [e for e in events if not e.startswith("FOCUS ")]

    def chars(self):
        return "".join(chr(int(e.split()[1])) for e in self.events() if e.startswith("CHAR "))

    def keydowns(self):
        return [int(e.split()[1]) for e in self.events() if e.split()[0] in ("KEYDOWN", "SYSKEYDOWN")]

    def wait_chars(self, text, timeout=20.0):
        return wait_until(lambda: self.chars() == text, timeout=timeout,
                          what=f"target to receive {text!r} (has {self.chars()!r})")


class Simulator:
    """tools/fakesim.exe, the stand-in simulator that the stand-in SimConnect.dll talks to.
    Its log has one line per event: READY, OPEN ..., MAP <id> <name>, REFUSE <id> <name>,
    TRANSMIT object=.. event=.. data=.. group=.. flags=.. name=.., DISCONNECT, QUIT."""

    def __init__(self, ctx, options=()):
        self.ctx = ctx
        fd, self.log_path = tempfile.mkstemp(prefix="fakesim-", suffix=".log", dir=ctx.workdir)
        os.close(fd)
        os.unlink(self.log_path)
        self.stop_path = self.log_path + ".stop"
        self.proc = ctx.spawn([os.path.join(ctx.build, "tools", "fakesim.exe"),
                               "--log", to_windows_path(self.log_path),
                               "--stop-file", to_windows_path(self.stop_path), *options])
        wait_until(lambda: "READY" in self.lines(), what="the stand-in simulator")

    def lines(self):
        try:
            with open(self.log_path, encoding="latin-1") as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def transmits(self):
        """The TRANSMIT lines of the log, in order."""
        return [line for line in self.lines() if line.startswith("TRANSMIT")]

    def quit(self):
        open(self.stop_path, "w").close()
        wait_until(lambda: self.proc.poll() is not None, what="the stand-in simulator to quit")


class HookHost:
    """tools/hookhost (built as hookhost.exe beside Tavrel.exe): a stand-in for the program that
    sets the Keytrap.dll hook for a window of its own, is asked about every key and swallows one.
    Its log: READY <process id> once the hook is set, HOOK <vk> for each question."""

    def __init__(self, ctx, swallow_vk):
        fd, self.path = tempfile.mkstemp(prefix="hookhost-", suffix=".txt", dir=ctx.workdir)
        os.close(fd)
        os.unlink(self.path)
        self.proc = ctx.spawn([os.path.join(ctx.build, "hookhost.exe"), to_windows_path(self.path), str(swallow_vk)])
        wait_until(lambda: any(line.startswith("READY ") for line in self.lines()), timeout=60,
                   what="the hook host to set the hook")

    def lines(self):
        try:
            with open(self.path, encoding="latin-1") as f:
                return [line.rstrip("\r\n") for line in f]
        except FileNotFoundError:
            return []

    def questions(self, vk):
        """How often the hook has asked about the virtual key `vk`."""
        return self.lines().count(f"HOOK {vk}")


class Context:
    def __init__(self, arch, build, wine, env, workdir):
        self.arch = arch
        self.build = build
        self.wine = wine
        self.env = env
        self.workdir = workdir
        self._procs = []
        self._probes = []

    def spawn(self, argv, cwd=None, env=None):
        """Starts a Windows program; `env` adds variables to the common environment."""
        proc = subprocess.Popen([self.wine, *argv], cwd=cwd or self.workdir, env={**self.env, **(env or {})},
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self._procs.append(proc)
        return proc

    def probe(self):
        p = Probe(self)
        self._probes.append(p)
        return p

    def start_tavrel(self, args=(), ini=None, simconnect=None, folder=None, cwd=None, env=None, shown=True):
        return TavrelApp(self, args=args, ini=ini, simconnect=simconnect, folder=folder, cwd=cwd, env=env,
                         shown=shown)

    def start_simulator(self, *options):
        return Simulator(self, options)

    def start_target(self):
        return KeyTarget(self)

    def start_hook_host(self, swallow_vk):
        return HookHost(self, swallow_vk)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=30).stdout

    def key(self, *keys, delay_ms=30):
        """Presses keys (xdotool key names, e.g. "F5", "a", "shift+a") on the X keyboard."""
        self.xdotool("key", "--delay", str(delay_ms), *keys)

    def type(self, text, delay_ms=30):
        self.xdotool("type", "--delay", str(delay_ms), text)

    def cleanup(self):
        for p in self._probes:
            p.close()
        wineserver = os.path.join(os.path.dirname(self.wine), "wineserver")
        subprocess.run([wineserver, "-k"], env=self.env, capture_output=True)
        # Until the old server is gone, the next test's programs would still join it and meet this
        # test's Tavrel, which a second start only brings to the front.
        subprocess.run([wineserver, "-w"], env=self.env, capture_output=True, timeout=60)
        for proc in self._procs:
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                proc.kill()
