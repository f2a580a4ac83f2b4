"""A headless X session for the end-to-end tests, and helpers to look at it.

    with Session() as s:
        probe = s.start([tool("platform_probe"), "--shape", "0,0,100,40"], name="probe")
        win = s.wait_for(lambda: probe.value("ready", "winid"), message="probe window")
        s.wait_for(lambda: "_NET_WM_STATE_BELOW" in s.xprop_atoms(win, "_NET_WM_STATE"))

A Session starts Xvfb on a free display, paints the root, starts openbox, a compositor (unless
asked not to) and a tray panel, each with a fresh HOME and XDG folders, and ends every process it
started, by PID, when the block ends, also when a test fails. Conditions are polled against a
deadline (`wait_for`), never slept for.

Standard library only: run with /usr/bin/python3.
"""

import functools
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

# Set by run_e2e.py from its command line; tests read them through program() and tool().
PROGRAM_ENV = "STRANDEL_E2E_PROGRAM"
TOOLS_ENV = "STRANDEL_E2E_TOOLS"
KEEP_ENV = "STRANDEL_E2E_KEEP"  # keep every session folder (logs, screenshots), not only failed ones

SCREEN = (1440, 900)
ROOT_COLOUR = "#336699"


class E2EError(AssertionError):
    """A condition that did not come true in time, or a helper that failed: a test failure."""


def program():
    """The program under test, or None when the run was not given one."""
    path = os.environ.get(PROGRAM_ENV)
    return path if path and os.access(path, os.X_OK) else None


def tool(name):
    """Path of a test tool (platform_probe, click_recorder), or None when it was not built."""
    dirs = []
    if os.environ.get(TOOLS_ENV):
        dirs.append(os.environ[TOOLS_ENV])
    if program():
        # The build tree holds the program in src/ and the tools in tests/e2e/tools/.
        build = os.path.dirname(os.path.dirname(os.path.abspath(program())))
        dirs.append(os.path.join(build, "tests", "e2e", "tools"))
    for d in dirs:
        path = os.path.join(d, name)
        if os.access(path, os.X_OK):
            return path
    return None


@functools.lru_cache(maxsize=None)
def imagemagick_convert():
    """ImageMagick's convert. A stand-in of the same name may come first on PATH; the real one
    says ImageMagick when asked its version."""
    candidates = ["/usr/bin/convert"]
    for d in os.environ.get("PATH", "").split(os.pathsep):
        candidates.append(os.path.join(d, "convert"))
    for path in candidates:
        if not os.access(path, os.X_OK):
            continue
        try:
            out = subprocess.run([path, "-version"], capture_output=True, text=True, timeout=20).stdout
        except (OSError, subprocess.SubprocessError):
            continue
        if "ImageMagick" in out:
            return path
    raise E2EError("ImageMagick's convert is not installed")


def wait_for(predicate, timeout=10.0, interval=0.05, message="condition"):
    """Polls `predicate` until it returns something true, and returns that. Fails the test with
    `message` (and the last value seen) when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = predicate()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise E2EError("timed out after %.1f s waiting for %s (last value: %r)"
                           % (timeout, message, last))
        time.sleep(interval)


def cpu_seconds(pid):
    """User plus system CPU time a process has used, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        stat = f.read()
    fields = stat[stat.rindex(")") + 2:].split()
    # fields[0] is the state (field 3 of proc(5)); utime and stime are fields 14 and 15.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class CpuMeter:
    """CPU time a process uses from now on, to the nanosecond: the scheduler's count per thread
    (/proc/PID/task/TID/schedstat), where cpu_seconds counts 10 ms clock ticks. Call sample()
    now and then while measuring: a thread that ends between two samples (Qt's pool threads end
    after 30 s without work) keeps the time last seen for it."""

    def __init__(self, pid):
        self.pid = pid
        self.start = self._read()
        self.last = dict(self.start)

    def _read(self):
        times = {}
        for tid in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, tid)) as f:
                    times[tid] = int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass  # the thread just ended
        return times

    def sample(self):
        self.last.update(self._read())

    def used(self):
        """Seconds of CPU since the meter was made."""
        self.sample()
        return sum(ns - self.start.get(tid, 0) for tid, ns in self.last.items()) / 1e9


class Image:
    """A screenshot in memory: 8-bit RGB rows, for many pixel reads from one capture."""

    def __init__(self, path):
        self.path = path
        size = subprocess.run([imagemagick_convert(), path, "-format", "%w %h", "info:"],
                              capture_output=True, text=True, check=True).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.data = subprocess.run([imagemagick_convert(), path, "-depth", "8", "rgb:-"],
                                   capture_output=True, check=True).stdout

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])


def pixel(image, x, y):
    """The (r, g, b) at (x, y) of an Image or an image file."""
    if isinstance(image, Image):
        return image.pixel(x, y)
    query = "%%[pixel:p{%d,%d}]" % (x, y)
    out = subprocess.run([imagemagick_convert(), image, "-depth", "8", "-format", query, "info:"],
                         capture_output=True, text=True, check=True).stdout
    numbers = [float(v) for v in re.findall(r"[\d.]+", out)]
    if "%" in out:
        numbers = [v * 2.55 for v in numbers]
    if out.startswith(("gray", "grey")):
        numbers = numbers[:1] * 3
    return tuple(int(round(v)) for v in numbers[:3])


def close_colour(a, b, tolerance=8):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


class Proc:
    """A process the session started: its PID, its stdout lines as they arrive, its stdin."""

    def __init__(self, popen, name, log_dir):
        self.popen = popen
        self.pid = popen.pid
        self.name = name
        self.lines = []
        self._lock = threading.Lock()
        self._log = open(os.path.join(log_dir, name + ".out"), "w")
        if popen.stdout is not None:
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()

    def _read(self):
        for raw in self.popen.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            with self._lock:
                self.lines.append(line)
            self._log.write(line + "\n")
            self._log.flush()

    def send(self, line):
        self.popen.stdin.write((line + "\n").encode())
        self.popen.stdin.flush()

    def running(self):
        return self.popen.poll() is None

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def last(self, prefix):
        """The newest line starting with `prefix`, as a dict of its key=value words."""
        for line in reversed(self.snapshot()):
            if line.split(" ", 1)[0] == prefix:
                return parse_fields(line)
        return None

    def value(self, prefix, key):
        line = self.last(prefix)
        return line.get(key) if line else None

    def count(self, prefix):
        return sum(1 for line in self.snapshot() if line.split(" ", 1)[0] == prefix)


def parse_fields(line):
    words = line.split()
    fields = {"_": words[1:]}
    for w in words[1:]:
        if "=" in w:
            k, v = w.split("=", 1)
            fields[k] = v
    return fields


class Session:
    """A headless X session with a window manager, used as a context manager."""

    def __init__(self, compositor=True, panel=True, name="session", server_args=(), screen=SCREEN):
        self.screen = tuple(screen)  # the screen's size in pixels (2880 x 1800 for density 2)
        self.compositor = compositor
        self.panel = panel
        self.server_args = list(server_args)  # more Xvfb options, e.g. "-extension", "XFIXES"
        self.name = name
        self.procs = []
        self.dir = None
        self.scratch = None  # files written many times a second (status files), in memory if we can
        self.display = None
        self.env = None

    # --- life cycle

    def __enter__(self):
        # Short enough that the runtime folder's socket path stays within a Unix socket's 107 bytes.
        self.dir = tempfile.mkdtemp(prefix="strandel-e2e-%s-" % self.name[:40])
        # In memory, as a desktop's runtime folder is: replacing a file by renaming over it on
        # ext4 writes the new one out at once, which cost the program a twentieth of a breeze
        # frame's time for a file only the tests read.
        shm = "/dev/shm"
        self.scratch = (tempfile.mkdtemp(prefix="strandel-e2e-", dir=shm)
                        if os.path.isdir(shm) and os.access(shm, os.W_OK) else self.dir)
        try:
            self._start()
        except BaseException:
            self._stop(keep=True)
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None and self.display:
            try:  # what the screen showed when the test failed
                self.screenshot(os.path.join(self.dir, "failure.png"))
            except Exception:
                pass
        self._stop(keep=kind is not None or bool(os.environ.get(KEEP_ENV)))
        return False

    def _start(self):
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        for d in (home, runtime, os.path.join(home, ".config"), os.path.join(home, ".local", "share")):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "XDG_", "WAYLAND", "DBUS_SESSION", "DISPLAY", "XAUTHORITY"))}
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            # No session bus: the tray falls back to the XEmbed panel the session runs.
            "DBUS_SESSION_BUS_ADDRESS": "disabled:",
        })
        self.env = env

        # -displayfd: the server takes the first free display number and writes it once it
        # accepts connections, so parallel sessions never race for a number.
        read_end, write_end = os.pipe()
        xvfb = self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.screen,
                            "+extension", "Composite", "-noreset", "-nolisten", "tcp"] + self.server_args,
                           "Xvfb", pass_fds=(write_end,), use_display=False)
        os.close(write_end)
        number = self._read_display(read_end, xvfb)
        self.display = ":" + number
        self.env["DISPLAY"] = self.display

        self.run(["hsetroot", "-solid", ROOT_COLOUR])
        wm = self._spawn(["openbox", "--sm-disable"], "openbox")
        self.wait_for(lambda: self.root_prop("_NET_SUPPORTING_WM_CHECK")
                      and self.root_prop("_NET_NUMBER_OF_DESKTOPS"),
                      message="openbox to manage the screen", process=wm)
        if self.compositor:
            self.start_compositor()
        if self.panel:
            panel = self._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                 "--width", "120", "--height", "24", "--SetDockType", "true",
                                 "--expand", "false"], "trayer")
            self.wait_for(lambda: self.find_windows(pid=panel.pid), message="the tray panel", process=panel)

    def start_compositor(self):
        cm = self._spawn(["xcompmgr"], "xcompmgr")
        self.wait_for(lambda: "xcompmgr" in self.run(["xwininfo", "-root", "-children"]),
                      message="xcompmgr to take the screen", process=cm)
        return cm

    def _read_display(self, fd, xvfb):
        deadline = time.monotonic() + 30
        data = b""
        with os.fdopen(fd, "rb", buffering=0) as f:
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline or not xvfb.running():
                    raise E2EError("Xvfb did not start (see %s)" % self.dir)
                chunk = f.read(16)
                if not chunk:
                    raise E2EError("Xvfb did not report a display (see %s)" % self.dir)
                data += chunk
        return data.decode().strip()

    def _spawn(self, argv, name, pass_fds=(), use_display=True, stdin=False, extra_env=None):
        env = dict(self.env)
        if not use_display:
            env.pop("DISPLAY", None)
        if extra_env:
            env.update(extra_env)
        err = open(os.path.join(self.dir, name + ".err"), "w")
        popen = subprocess.Popen(argv, env=env, cwd=self.dir, stdout=subprocess.PIPE, stderr=err,
                                 stdin=subprocess.PIPE if stdin else subprocess.DEVNULL, pass_fds=pass_fds)
        err.close()
        proc = Proc(popen, self._unique(name), self.dir)
        self.procs.append(proc)
        return proc

    def _unique(self, name):
        taken = {p.name for p in self.procs}
        candidate, n = name, 1
        while candidate in taken:
            n += 1
            candidate = "%s-%d" % (name, n)
        return candidate

    def start(self, argv, name=None, extra_env=None):
        """Starts a program in the session (stdin open for commands, stdout collected)."""
        return self._spawn(list(argv), name or os.path.basename(argv[0]), stdin=True, extra_env=extra_env)

    def stop(self, proc, timeout=5.0):
        """Ends one process of the session: SIGTERM, then SIGKILL after `timeout` seconds."""
        if proc.popen.poll() is None:
            try:
                os.kill(proc.pid, signal.SIGTERM)
                proc.popen.wait(timeout)
            except subprocess.TimeoutExpired:
                os.kill(proc.pid, signal.SIGKILL)
                proc.popen.wait(5)
            except ProcessLookupError:
                pass
        for stream in (proc.popen.stdin, proc.popen.stdout):
            if stream:
                try:
                    stream.close()
                except OSError:
                    pass
        return proc.popen.returncode

    def _stop(self, keep):
        for proc in reversed(self.procs):
            try:
                self.stop(proc)
            except Exception as e:  # keep ending the others
                print("could not stop %s (%d): %s" % (proc.name, proc.pid, e), file=sys.stderr)
        if keep:
            print("session files kept in %s" % self.dir, file=sys.stderr)
            if self.scratch != self.dir:
                print("and status files in %s" % self.scratch, file=sys.stderr)
        else:
            for d in {self.dir, self.scratch} - {None}:
                shutil.rmtree(d, ignore_errors=True)

    # --- commands

    def run(self, argv, check=True, timeout=30):
        """Runs a short command in the session and returns its stdout."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise E2EError("%s failed (%d): %s" % (" ".join(argv), done.returncode, done.stderr.strip()))
        return done.stdout

    def wait_for(self, predicate, timeout=10.0, interval=0.05, message="condition", process=None):
        """wait_for, failing early when `process` (a Proc) dies meanwhile."""
        def check():
            if process is not None and not process.running():
                raise E2EError("%s exited (%s) while waiting for %s; see %s" %
                               (process.name, process.popen.returncode, message, self.dir))
            return predicate()
        return wait_for(check, timeout, interval, message)

    # --- window state

    def xprop(self, win, prop):
        """The value text of a window property ("" when unset). `win` None means the root."""
        target = ["-root"] if win is None else ["-id", str(win)]
        out = self.run(["xprop"] + target + [prop], check=False)
        # "NAME(TYPE) = value", "NAME(TYPE): text", or "NAME:  not found." when unset.
        m = re.match(r"\s*[^(:=\s]+(\([^)]*\))?\s*(=|:)\s*(.*)", out, re.S)
        if not m or not m.group(1):
            return ""
        return m.group(3).strip()

    def xprop_atoms(self, win, prop):
        return [a.strip() for a in self.xprop(win, prop).split(",") if a.strip()]

    def xprop_numbers(self, win, prop):
        return [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|\d+", self.xprop(win, prop))]

    def root_prop(self, prop):
        return self.xprop(None, prop)

    def find_windows(self, name=None, cls=None, pid=None, visible=False):
        """Window ids from xdotool search (by title regex, class regex or process id)."""
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        if name is not None:
            argv += ["--name", name]
        elif cls is not None:
            argv += ["--class", cls]
        elif pid is not None:
            argv += ["--pid", str(pid)]
        return [int(w) for w in self.run(argv, check=False).split()]

    def stacking(self):
        """Managed client windows, bottom to top (_NET_CLIENT_LIST_STACKING)."""
        return self.xprop_numbers(None, "_NET_CLIENT_LIST_STACKING")

    def active_window(self):
        ids = self.xprop_numbers(None, "_NET_ACTIVE_WINDOW")
        return ids[0] if ids else 0

    def window_info(self, win):
        """xwininfo's fields for a window: "Absolute upper-left X", "Map State", ..."""
        out = self.run(["xwininfo", "-id", str(win)], check=False)
        return dict((k.strip(), v.strip()) for k, v in re.findall(r"^\s*([^:\n]+):\s*(.*)$", out, re.M))

    def viewable(self, win):
        return self.window_info(win).get("Map State") == "IsViewable"

    def input_shape(self, win):
        """The input shape's rectangles (x, y, w, h) in window coordinates, sorted; an unset
        input shape is the whole window. xwininfo cannot show input shapes, so this asks the
        shape_query tool."""
        return self._shape_query(win)["input"]

    def bounding_shape(self, win):
        """(shaped, rectangles) of the bounding shape: `xwininfo -shape` says whether the window
        is shaped, shape_query lists the rectangles."""
        out = self.run(["xwininfo", "-shape", "-id", str(win)])
        shaped = "No window shape defined" not in out
        return shaped, self._shape_query(win)["bounding"]

    def _shape_query(self, win):
        path = tool("shape_query")
        if not path:
            raise E2EError("the shape_query tool was not built")
        result = {}
        for line in self.run([path, str(win)]).splitlines():
            kind, _, rest = line.partition(" ")
            rects = parse_fields(line).get("rects", "")
            result[kind] = sorted(tuple(int(v) for v in r.split(",")) for r in rects.split(";") if r)
        return result

    # --- pictures

    def screenshot(self, path=None):
        """Captures the whole screen (what the compositor shows) into a PNG; returns its path."""
        if path is None:
            path = os.path.join(self.dir, "shot-%d.png" % int(time.monotonic() * 1000))
        self.run(["import", "-window", "root", path])
        return path

    def grab(self):
        return Image(self.screenshot())

    # --- pointer and keys

    def xdotool(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args])

    def mousemove(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def pointer(self):
        out = self.xdotool("getmouselocation", "--shell")
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"])
