#!/usr/bin/env python3
"""Whole-program benchmarks: the real program under its own Xvfb, timed from the user's action.

The site is bench/loopsite (C++, one write per answer, a thread per connection): it stamps the contents-page request
and every chapter answer on the monotonic clock, so the program and curl are timed alike, from the contents-page
request to the last chapter (curl: the contents page, then the chapters with --parallel-max 8). This script only
starts processes, prepares data folders and reads the figures; nothing it does lies in a timed path but the poll
that sees the last chapter stored (every 5 ms).

Rows: the update of N new chapters at 20 ms and 0 ms latency (quiet and beside busy processes) and over one slot, the
growth of CPU per chapter, new-chapter detection on a long novel and its contents page written after it, and start-up
against a bare Qt + web-engine window (activated as a window manager would, so the start-up sweep that waits for it
runs too). Figures of the C++ benchmarks (select a long novel with and without its contents page, Ctrl+A and a click in
a long chapter list with a screen reader's bridge on, the chapter tool
against grep and sed and in the window, e-book and export floors, one large answer) are read from the JSON files
run-bench.sh leaves, quiet and beside busy processes.
A window's freezes are measured from outside, as its user meets them: bench/windowping pings the program's main window
every 2 ms (_NET_WM_PING, which the window thread answers) and notes how long each answer took, the wait of that
thread for a processor included; an idle bare Qt window on the same display is pinged the same way over the same
stretch, and its figure stands beside the program's. The program's own event-loop probe gives the CPU figures, in
runs without pings (as many again), since answering 500 pings a second costs a process with a web engine more CPU
than the run itself.
The whole table is measured quiet and beside PELVORA_BENCH_TABLE_BUSY busy processes (4, then 8); each row says which and the
load average as it was taken. Sizes come from the environment (see SIZES); the defaults are the targets' own.
"""
import json
import os
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

SIZES = {
    "PELVORA_BENCH_UPDATE": "1000",          # chapters of the update rows
    "PELVORA_BENCH_ONESLOT": "500",          # chapters of the one-slot row (20 ms latency)
    "PELVORA_BENCH_GROWTH": "250,1000,4000,16000",
    "PELVORA_BENCH_GROWTH_TEXT": "7500",     # bytes of GB text in each chapter of the growth rows
    "PELVORA_BENCH_DETECT": "50000",         # stored chapters of the detection row (5 new)
    "PELVORA_BENCH_START": "500:200000:800000",  # novels : chapter rows : chapter files
    "PELVORA_BENCH_BUSY": "4,8",           # CPU-bound processes beside the update rows
    "PELVORA_BENCH_TABLE_BUSY": "4,8",     # CPU-bound processes beside each further measure of the whole table
    "PELVORA_BENCH_REPEAT": "3",             # runs of each update figure (the median is taken)
    "PELVORA_BENCH_GROWTH_REPEAT": "7",      # runs of each growth size, sizes in turns (the median is taken)
    "PELVORA_BENCH_DETECT_REPEAT": "5",      # clicked runs of the detection row (the median is taken)
    "PELVORA_BENCH_CONTENTS": "50000",       # chapters of the novel whose contents page the memory row shows
    "PELVORA_BENCH_CLICKFLOOR": "4",        # clicks of each kind in each of the floor row's two turns a window
    "PELVORA_BENCH_CONTENTS_REPEAT": "3",    # runs of the memory row (medians of the times, the largest memory)
    "PELVORA_BENCH_ROWS": "update,latency0,oneslot,growth,detect,detectforeign,detectdisk,startup,contents",
}


def env(name):
    return os.environ.get(name, SIZES[name])


# ---------------------------------------------------------------------------------------------------------------
# Processes


class LoopSite:
    def __init__(self, build, chapters, latency_ms=0, first=1, text=0):
        self.chapters = chapters
        self.proc = subprocess.Popen([os.path.join(build, "bench", "loopsite"), "--chapters", str(chapters),
                                      "--latency", str(latency_ms), "--first", str(first)] +
                                     (["--text", str(text)] if text else []),
                                     stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().split()
        if len(line) != 2 or line[0] != "port":
            raise RuntimeError("loopsite did not start")
        self.port = int(line[1])

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def stats(self):
        with urllib.request.urlopen(self.url("/_stats")) as r:
            return {k: float(v) for k, v in (line.split() for line in r.read().decode().splitlines())}

    def reset(self):
        urllib.request.urlopen(self.url("/_reset")).read()

    def listed(self, last):
        """From now on the contents page lists the chapters up to `last` (0: all of them)."""
        urllib.request.urlopen(self.url("/_listed?last=%d" % last)).read()

    def watch(self, pid):
        """At the next contents request the site sends `pid` a SIGUSR2 before answering (see first_cpu)."""
        urllib.request.urlopen(self.url("/_watch?pid=%d" % pid)).read()

    def close(self):
        self.proc.kill()
        self.proc.wait()


def start_busy(n):
    return [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(n)]


def stop_busy(procs):
    for p in procs:
        p.kill()
        p.wait()


class DiskWriter:
    """A process writing 400 MB to the disk the data folders are on, flushing it (dd ... conv=fdatasync), again and
    again until stopped: the disk as a copy, a download or a backup keeps it busy beside the program."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="pelvora-bench-dd-")
        target = os.path.join(self.folder, "fill")
        self.proc = subprocess.Popen(["sh", "-c", 'while :; do dd if=/dev/zero of="$1" bs=1M count=400 '
                                      'conv=fdatasync 2>/dev/null; rm -f "$1"; done', "sh", target],
                                     start_new_session=True)
        time.sleep(1.0)  # its writes are under way, the page cache filling

    def close(self):
        kill_group(self.proc)
        shutil.rmtree(self.folder, ignore_errors=True)


def start_xvfb():
    for n in range(140, 200):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists("/tmp/.X11-unix/X%d" % n):
                    return proc, ":%d" % n
                time.sleep(0.05)
            proc.kill()
    raise RuntimeError("no free X display")


def cpu_lines(home):
    try:
        with open(os.path.join(home, "loop.txt")) as f:
            return [l.split() for l in f if l.startswith("cpu ")]
    except OSError:
        return []


def first_cpu(home, after=0):
    """(process, window thread) CPU ms of the first CPU line after the `after` lines already there: the one the site
    asked for as the contents request came in, so the run's CPU starts at that request and not at the poll that next
    sees it (during start-up the process uses more than a core, and a poll's few milliseconds would enter the
    figure)."""
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        got = cpu_lines(home)
        if len(got) > after and len(got[after]) == 4:
            return int(got[after][2]) / 1e6, int(got[after][3]) / 1e6
        time.sleep(0.001)
    raise RuntimeError("the program did not note its CPU time at the contents request")


def settled_cpu(pid, home, quiet_ms=2.0, every_s=0.025):
    """(process, window thread) CPU ms once the run's work is over: read every 25 ms until one interval added less
    than `quiet_ms`; the reading that began that interval is returned. The end of a run (the contents page written,
    the list read again) comes after the last chapter is stored, and would otherwise fall in or out of the figure by
    a few milliseconds of the poll."""
    last = cpu_now(pid, home)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        time.sleep(every_s)
        now = cpu_now(pid, home)
        if now[0] - last[0] < quiet_ms:
            return last
        last = now
    return last


def cpu_now(pid, home):
    """(process, window thread) CPU ms now, to the nanosecond, asked of the program's probe by SIGUSR2.

    The process's own figure in /proc/PID/stat counts in ticks of 10 ms, too coarse for a run of a twentieth of a
    second, and a thread's own clock there is gone once the thread ends; the probe reads the kernel's clocks for the
    whole process, ended threads included, in its signal handler."""
    before = len(cpu_lines(home))
    os.kill(pid, signal.SIGUSR2)
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        got = cpu_lines(home)
        if len(got) > before and len(got[-1]) == 4:
            return int(got[-1][2]) / 1e6, int(got[-1][3]) / 1e6
        time.sleep(0.001)
    raise RuntimeError("the program did not answer its CPU time")


# ---------------------------------------------------------------------------------------------------------------
# Data folders


def template_db(build):
    template = os.path.join(build, "share", "pelvora", "pim.dat")
    if os.path.exists(template):
        return template
    for root, _, files in os.walk(build):
        if "pim.dat" in files:
            return os.path.join(root, "pim.dat")
    raise RuntimeError("no pim.dat in the build")


def write_settings(home, settings):
    with open(os.path.join(home, "book.ini"), "w", encoding="utf-8-sig") as f:
        f.write("[Main]\r\n" + "".join("%s=%s\r\n" % kv for kv in settings.items()))


def prepare_home(build, site=None, slots=8, stored=0, update=True):
    home = tempfile.mkdtemp(prefix="pelvora-bench-")
    shutil.copy(template_db(build), os.path.join(home, "pim.mdb"))
    if site:
        db = sqlite3.connect(os.path.join(home, "pim.mdb"))
        db.execute("insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, ContentStart, ContentEnd, "
                   "bIsEnd, Displayorder) values ('000001', '测速小说', ?, '<!--LIST START-->', '<!--LIST END-->', "
                   "'<div id=content>', '</div>', '0', 1)", (site.url("/b/list.htm"),))
        db.executemany("insert into book_novelcontent (NovelID, Title, ComeFrom, DownDate, DownTime, bIsRead, "
                       "displayorder, Volume, WordNums) values ('000001', ?, ?, '2026-12-01', '08:00:00', '1', ?, ?, "
                       "3000)", (("第%d章 风起云涌" % i, site.url("/b/c%d.htm" % i), i, "第%d卷" % ((i - 1) // 100 + 1))
                                 for i in range(1, stored + 1)))
        db.commit()
        db.close()
    write_settings(home, {"MultGetNums": slots, "bIsAutoAllReNew": "1" if update else "0", "NovelConnTimeOut": "30",
                          "bIsNewMessageView": "0", "bIsNovelSetGood": "1", "DelayTime": "0",
                          "bIsNovelPicDown": "0", "bIsNotify": "0", "bIsStartLastArticle": "0", "IntervalTime": "0"})
    return home


def stored_count(path):
    try:
        db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=0.05)
        try:
            return db.execute("select count(*) from book_novelcontent where WordNums>0").fetchone()[0]
        finally:
            db.close()
    except sqlite3.Error:
        return -1


def program_env(home, display):
    e = dict(os.environ, PELVORA_HOME=home, DISPLAY=display, QTWEBENGINE_DISABLE_SANDBOX="1",
             PELVORA_LOOP_PROBE=os.path.join(home, "loop.txt"), XDG_CONFIG_HOME=os.path.join(home, "config"),
             XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_DATA_HOME=os.path.join(home, "share"))
    e.pop("QT_QPA_PLATFORM", None)
    return e


def probe_lines(home):
    gaps, ready = [], None
    try:
        with open(os.path.join(home, "loop.txt")) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and parts[0] == "ready":
                    ready = float(parts[1])
                elif len(parts) == 2:
                    gaps.append((float(parts[0]), float(parts[1])))
    except OSError:
        pass
    return gaps, ready


def longest_gap(home, start_ms, end_ms):
    gaps, _ = probe_lines(home)
    return max([g for t, g in gaps if t - g >= start_ms - 1 and t <= end_ms + 1] or [0.0])


class OutsideClient:
    """A small X client of the benchmarks (bench/<tool>) watching the main window of process `pid` from outside,
    each of its notes a line of two fields in the file at `path`."""

    def __init__(self, tool, pid, path, display, args=()):
        self.path = path
        self.what = tool
        self.proc = subprocess.Popen([os.path.join(BUILD, "bench", tool), str(pid), path] + [str(a) for a in args],
                                     env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL)

    def notes(self, parse):
        try:
            with open(self.path) as f:
                return [parse(*line.split()) for line in f if len(line.split()) == 2]
        except (OSError, ValueError):
            return []

    def wait_started(self, timeout=60):
        deadline = time.monotonic() + timeout
        while not self.notes(lambda *fields: fields):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise RuntimeError("%s saw nothing of the window" % self.what)
            time.sleep(0.01)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait()


class Pinger(OutsideClient):
    """Pings the main window of process `pid` from outside every 2 ms (bench/windowping) from the moment it is
    mapped; `longest` gives the longest answer to a ping sent within a stretch of the monotonic clock (ms)."""

    def __init__(self, pid, path, display):
        super().__init__("windowping", pid, path, display)

    def answers(self):
        return self.notes(lambda sent, wait: (float(sent), float(wait)))

    def longest(self, start_ms, end_ms):
        """The longest wait for the answer to a ping sent from `start_ms` to `end_ms` (read once the window has
        answered them: after the stretch, the process settled)."""
        return max([wait for sent, wait in self.answers() if start_ms <= sent <= end_ms] or [0.0])


class BareWindow:
    """An idle bare Qt window (the start-up floor's, with its web view) on the display, pinged as the program's
    window is while a run is pinged: the freeze a window shows on this machine at that moment with no work of its
    own."""

    def __init__(self, display):
        self.home = tempfile.mkdtemp(prefix="pelvora-bench-bare-")
        self.display = display
        self.proc = subprocess.Popen([os.path.join(BUILD, "bench", "trivialwindow"), "--idle"],
                                     env=program_env(self.home, display), start_new_session=True,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Its web engine's start is over before any row is measured: its last 100 answers came within 20 ms.
        first = self.pinger()
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            recent = [wait for _, wait in first.answers()[-100:]]
            if len(recent) == 100 and max(recent) <= 20:
                break
            time.sleep(0.1)
        first.close()

    def pinger(self):
        """Pings it from now on, once it answers."""
        path = os.path.join(self.home, "ping.txt")
        if os.path.exists(path):
            os.unlink(path)
        pings = Pinger(self.proc.pid, path, self.display)
        pings.wait_started()
        return pings

    def close(self):
        kill_group(self.proc)
        shutil.rmtree(self.home, ignore_errors=True)


def end_as_exit(proc, timeout=20):
    """Ends the program as a user does (SIGTERM ends it as 退出 does, the library closed), so that the next start
    follows a clean end as a user's does; what is left after the time-out is killed."""
    try:
        proc.terminate()
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        pass
    kill_group(proc)


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


# ---------------------------------------------------------------------------------------------------------------
# Runs


def curl_floor(site, slots, first=1):
    """Contents page, then the chapters first..N with --parallel-max (one slot: one after another over one kept-alive
    connection): ms from the contents request to the last."""
    with tempfile.NamedTemporaryFile("w", suffix=".cfg", delete=False) as cfg:
        for i in range(first, site.chapters + 1):
            cfg.write('url = "%s"\noutput = "/dev/null"\n' % site.url("/b/c%d.htm" % i))
        name = cfg.name
    site.reset()
    subprocess.run(["curl", "-s", "-o", "/dev/null", site.url("/b/list.htm")], check=True)
    parallel = ["--parallel", "--parallel-immediate", "--parallel-max", str(slots)] if slots > 1 else []
    subprocess.run(["curl", "-s"] + parallel + ["-K", name],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.unlink(name)
    s = site.stats()
    if s["chapters_answered"] != site.chapters - first + 1:
        raise RuntimeError("curl fetched %d of %d pages" % (s["chapters_answered"], site.chapters - first + 1))
    return s["last_chapter_answered"] - s["contents_requested"]


def click_update_all(proc, home, display):
    """Once the window is up, active and idle, picks 小说 › 更新所有小说 from the keyboard (Alt+N, G), as a user
    starts a run in a window that has settled. Returns how many CPU lines the probe had written before the keys
    went: the readings taken while waiting for the window to settle come before the run's own."""
    window_settled(proc, home, display)
    before = len(cpu_lines(home))
    clicked = time.monotonic() * 1000.0
    subprocess.run(["xdotool", "key", "--delay", "100", "alt+n", "g"], env=dict(os.environ, DISPLAY=display),
                   check=True)
    return before, clicked


def list_page_holds(home, title):
    """Whether the novel's List.htm (GBK) names the chapter."""
    try:
        with open(os.path.join(home, "chm", "000001", "List.htm"), "rb") as f:
            return title.encode("gbk") in f.read()
    except OSError:
        return False


def written_contents_page(build, display, stored):
    """The novel's List.htm as the program writes it for `stored` chapters (an update that finds nothing new), and
    the data folder it was written in: a user's novel has its contents page, which a run continues."""
    site = LoopSite(build, stored, 0)
    home = prepare_home(build, site, 8, stored, update=True)
    proc = subprocess.Popen([os.path.join(build, "src", "app", "pelvora")], env=program_env(home, display),
                            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120
        while not list_page_holds(home, "第%d章" % stored):
            if time.monotonic() > deadline or proc.poll() is not None:
                raise RuntimeError("the program did not write the contents page of %d chapters" % stored)
            time.sleep(0.05)
        settled_cpu(proc.pid, home)
        with open(os.path.join(home, "chm", "000001", "List.htm"), "rb") as f:
            return f.read(), home
    finally:
        kill_group(proc)
        site.close()
        shutil.rmtree(home, ignore_errors=True)


def last_update_library(build, display, site, stored):
    """The data folder as the program's last update of the novel left it, when the site listed the first `stored`
    chapters, all of them stored: their rows, the novel's List.htm as the program wrote it and what the update kept
    of the list (its digest), the program ended as 退出 ends it. A user's followed novel has been updated before."""
    site.listed(stored)
    home = prepare_home(build, site, 8, stored, update=True)
    proc = subprocess.Popen([os.path.join(build, "src", "app", "pelvora")], env=program_env(home, display),
                            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 120
        while not list_page_holds(home, "第%d章" % stored):
            if time.monotonic() > deadline or proc.poll() is not None:
                raise RuntimeError("the program did not write the contents page of %d chapters" % stored)
            time.sleep(0.05)
        settled_cpu(proc.pid, home)
        end_as_exit(proc)
    except Exception:
        kill_group(proc)
        shutil.rmtree(home, ignore_errors=True)
        raise
    finally:
        site.listed(0)
    return home


def foreign_contents_page(stored):
    """A List.htm the program did not write: one a script, an older version or another program made for the same
    chapters (its own markup, GB text, each chapter linked by its page), as a novel imported, recovered or made by
    hand has. The first update after that writes the program's own page whole."""
    rows = []
    for i in range(1, stored + 1):
        if i % 100 == 1:
            rows.append("<h3>第%d卷</h3>\r\n" % ((i - 1) // 100 + 1))
        rows.append("<li><a href='%d.htm'>第%d章 风起云涌</a></li>\r\n" % (i, i))
    page = ("<html><head><meta charset=gbk><title>测速小说 目录</title></head><body><h1>测速小说</h1><ul>\r\n" +
            "".join(rows) + "</ul></body></html>\r\n")
    return page.encode("gbk"), "/nowhere"


def run_update(build, display, site, slots, stored=0, click=False, ping=False, contents_page=None, library=None):
    """The program updates the novel at start-up, or (`click`) when 更新所有小说 is picked in its settled window.
    `library`: a data folder whose library and novel folder the run starts from (last_update_library).
    Figures from the contents-page request; the contents page's from the last chapter stored to its List.htm
    written with the newest chapter and the process settled. With `ping` its window and the bare one are pinged
    throughout, for the freezes as the user sees them; the other figures come from runs without: on this kind of
    machine each answer wakes several threads of a process with a web engine (in the program and in every Qt
    program on the display, which all hear the answers), and at 500 pings a second that is more CPU than a run of a
    thousand chapters."""
    home = prepare_home(build, site, slots, stored, update=not click)
    if library:
        shutil.copy(os.path.join(library, "pim.mdb"), os.path.join(home, "pim.mdb"))
        shutil.copytree(os.path.join(library, "chm", "000001"), os.path.join(home, "chm", "000001"))
    if contents_page:
        page, written_in = contents_page
        os.makedirs(os.path.join(home, "chm", "000001"), exist_ok=True)
        with open(os.path.join(home, "chm", "000001", "List.htm"), "wb") as f:
            f.write(page.replace(written_in.encode(), home.encode()))
    db = os.path.join(home, "pim.mdb")
    site.reset()
    proc = subprocess.Popen([os.path.join(build, "src", "app", "pelvora")], env=program_env(home, display),
                            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pings = Pinger(proc.pid, os.path.join(home, "ping.txt"), display) if ping else None
    bare = BARE.pinger() if ping and BARE else None
    try:
        # The program's probe answers SIGUSR2 once its window is up, long before the update's first request.
        site.watch(proc.pid)
        earlier, clicked = click_update_all(proc, home, display) if click else (0, None)
        deadline = time.monotonic() + 120 + site.chapters * 0.05
        cpu0 = None
        s = {}
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise RuntimeError("the program ended early (code %s)" % proc.returncode)
            s = site.stats()
            if cpu0 is None and s["contents_requested"] >= 0:
                cpu0 = first_cpu(home, earlier) if s.get("signalled") else cpu_now(proc.pid, home)
            if s["chapters_answered"] >= site.chapters - stored:
                break
            time.sleep(0.005)
        while time.monotonic() < deadline and stored_count(db) < site.chapters:
            time.sleep(0.005)
        end_ms = time.monotonic() * 1000.0
        if stored_count(db) < site.chapters:
            raise RuntimeError("timed out with %d of %d chapters stored" % (max(stored_count(db), 0) - stored,
                                                                            site.chapters - stored))
        newest = "第%d章" % site.chapters
        while time.monotonic() < deadline and not list_page_holds(home, newest):
            time.sleep(0.005)
        listed_ms = time.monotonic() * 1000.0
        if not list_page_holds(home, newest):
            raise RuntimeError("List.htm was not written with the newest chapter")
        cpu1 = settled_cpu(proc.pid, home)
        settled_ms = time.monotonic() * 1000.0
        time.sleep(0.05)  # the last pings of the stretch answered
        new = site.chapters - stored
        run, after = (s["contents_requested"], end_ms), (end_ms, settled_ms)
        return {
            "ms": end_ms - s["contents_requested"],
            "detect_ms": s["first_chapter_requested"] - s["contents_answered"],
            "cpu_ms": (cpu1[0] - cpu0[0]) / new,
            "window_cpu_ms": (cpu1[1] - cpu0[1]) / new,
            # Freezes as the user sees them (pinged from outside), the bare window's over the same stretch, and the
            # program's own probe (which leaves out the window thread's wait for a processor).
            "gap_ms": pings.longest(*run) if pings else float("nan"),
            "bare_gap_ms": bare.longest(*run) if bare else float("nan"),
            "probe_gap_ms": longest_gap(home, *run),
            "list_ms": listed_ms - end_ms,
            "list_gap_ms": pings.longest(*after) if pings else float("nan"),
            "list_bare_gap_ms": bare.longest(*after) if bare else float("nan"),
            "list_probe_gap_ms": longest_gap(home, *after),
            # From the click (or the contents request) to the run settled, its contents page written.
            "whole_gap_ms": pings.longest(clicked or run[0], settled_ms) if pings else float("nan"),
            "whole_bare_gap_ms": bare.longest(clicked or run[0], settled_ms) if bare else float("nan"),
            "whole_probe_gap_ms": longest_gap(home, clicked or run[0], settled_ms),
        }
    finally:
        for p in (pings, bare):
            if p:
                p.close()
        kill_group(proc)
        shutil.rmtree(home, ignore_errors=True)


def time_to_ready(program, home, display, timeout=60, locale=None, killed=False):
    """ms from exec to the first ping its window answers (start_to_ready); a start that crashes is tried once more.
    `locale`, when given, is the desktop's LANG (and no LC_ALL); with `killed` the program is killed at the end rather
    than ended as a user ends it, so the next start follows an end that was not clean."""
    try:
        return start_to_ready(program, home, display, timeout, locale, killed)
    except RuntimeError:
        return start_to_ready(program, home, display, timeout, locale, killed)


def locale_env(home, display, locale):
    e = program_env(home, display)
    if locale:
        e.pop("LC_ALL", None)
        e["LANG"] = locale
    return e


def image_starts(program, home, display, locale=None, timeout=60):
    """How many times one start-up of the program starts its image: the successful execve calls of its own process
    (not of the web engine's helpers), as strace sees them, up to the engine's first helper (which the program starts
    from main, after anything that would start it again). None without strace."""
    strace = shutil.which("strace")
    if not strace:
        return None
    trace = os.path.join(home, "exec.trace")
    proc = subprocess.Popen([strace, "-f", "-qq", "-e", "trace=execve", "-e", "signal=none", "-o", trace, program],
                            env=locale_env(home, display, locale), start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                with open(trace) as f:
                    lines = f.read().splitlines()
            except OSError:
                lines = []
            if any("QtWebEngineProcess" in line for line in lines):
                pid = lines[0].split()[0]
                return sum(1 for line in lines
                           if line.split()[0] == pid and "execve(" in line and line.rstrip().endswith("= 0"))
            if proc.poll() is not None:
                raise RuntimeError("%s ended early under strace" % os.path.basename(program))
            time.sleep(0.05)
        raise RuntimeError("%s started no web engine helper in %d s" % (os.path.basename(program), timeout))
    finally:
        kill_group(proc)
        try:
            os.unlink(trace)
        except OSError:
            pass


def start_to_ready(program, home, display, timeout, locale=None, killed=False):
    """ms from the exec of `program` to the first answer its main window gives a ping sent from outside: the window
    is mapped and its thread turns its event loop, as a user sees a window that has come up and answers."""
    pings_file = os.path.join(home, "startping.txt")
    if os.path.exists(pings_file):
        os.unlink(pings_file)
    t0 = time.monotonic() * 1000.0
    e = locale_env(home, display, locale)
    proc = subprocess.Popen([program], env=e, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The display has no window manager: the window is given the focus as one would give it, once it is mapped.
    activate = subprocess.Popen([os.path.join(BUILD, "bench", "activatewindow"), str(proc.pid), str(timeout * 1000)],
                                env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL)
    pings = Pinger(proc.pid, pings_file, display)
    try:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            answers = pings.answers()
            if answers:
                return min(sent + wait for sent, wait in answers) - t0
            if proc.poll() is not None:
                raise RuntimeError("%s ended early (code %s)" % (os.path.basename(program), proc.returncode))
            time.sleep(0.002)
        raise RuntimeError("%s did not answer a ping in %d s" % (os.path.basename(program), timeout))
    finally:
        pings.close()
        activate.kill()
        activate.wait()
        if killed:
            kill_group(proc)
        else:
            end_as_exit(proc)
        for name in ("loop.txt", "startping.txt"):
            try:
                os.unlink(os.path.join(home, name))
            except OSError:
                pass


def startup_home(build, novels, chapters, files):
    home = prepare_home(build, update=False)
    db = sqlite3.connect(os.path.join(home, "pim.mdb"))
    db.executemany("insert into dic_noveltype (DM, MC) values (?, ?)", (("%02d" % c, "分类%d" % c) for c in range(1, 11)))
    db.executemany("insert into book_novel (NovelID, NovelName, LB, Displayorder, bIsEnd) values (?, ?, ?, ?, '0')",
                   (("%06d" % n, "小说%d" % n, "%02d" % (n % 10 + 1), n) for n in range(1, novels + 1)))
    per = max(1, chapters // novels)
    db.executemany("insert into book_novelcontent (NovelID, Title, DownDate, DownTime, bIsRead, displayorder, "
                   "WordNums) values (?, ?, '2026-12-01', '08:00:00', '1', ?, 3000)",
                   (("%06d" % (k // per % novels + 1), "第%d章" % k, k) for k in range(chapters)))
    db.commit()
    db.close()
    per_file = max(1, files // novels)
    for n in range(1, novels + 1 if files else 1):
        folder = os.path.join(home, "chm", "%06d" % n)
        os.makedirs(folder, exist_ok=True)
        for k in range(per_file):
            os.close(os.open(os.path.join(folder, "%d.htm" % (n * per_file + k)), os.O_CREAT | os.O_WRONLY, 0o644))
    return home


# ---------------------------------------------------------------------------------------------------------------
# The table

# How each row is timed: from which action to which sight, as a user repeating it would time it (the first row whose
# path begins with the words given). The README's table says the same in its column.
TIMED = [
    ("update of", "the site's contents-page request -> the last new chapter's row in the library (read every 5 ms); "
                  "curl: the same request -> its last chapter answered; started at the program's start"),
    ("same at 0 ms", "as above, the site answering at once"),
    ("growth", "the program's CPU (its own clocks, asked by the site as the contents page is requested) from that "
               "request -> the run settled (25 ms with under 2 ms of CPU); each run started by 小说 > 更新所有小说 "
               "(Alt+N, G) in a settled window"),
    ("new-chapter detection beside a disk writer", "the window pinged from outside every 2 ms (bench/windowping) from "
                                                   "小说 > 更新所有小说 (Alt+N, G) -> List.htm holding the new "
                                                   "chapters, beside dd writing 400 MB with conv=fdatasync again and "
                                                   "again on the same disk"),
    ("new-chapter detection", "the site's contents page answered -> its first new chapter requested (the site's "
                              "clock), started by 小说 > 更新所有小说 (Alt+N, G) in a settled window; CPU from the "
                              "contents request -> the run settled; freezes pinged from outside over the run"),
    ("contents page after", "the last new chapter's row in the library -> List.htm holding it (read every 5 ms); "
                            "freezes pinged from outside over that stretch"),
    ("start-up", "exec of the program -> the first answer its main window gives a ping from outside "
                 "(_NET_WM_PING every 2 ms once it is mapped); the bare window timed the same"),
    ("a long novel's contents page", "the click on the novel's node -> its contents page shown in the pane (the "
                                     "pane's pixels read off the display every 3 ms); memory: the PSS of every "
                                     "process of the program's tree and of a bare Qt + web-engine window showing the "
                                     "same chapter, side by side, a second after the click on the chapter's row "
                                     "shows it; freezes pinged from outside"),
    ("a navigation from a click", "the click (xdotool) on a chapter's row, or on the novel's node after the tree's "
                                  "root -> the page's first pixels in the pane (read off the display every 3 ms); the "
                                  "same clicks on a bare window with a list of the same pages and a web view with the "
                                  "pane's settings (bench/barepane), in turns"),
    ("select a novel", "the click on its tree node -> its first rows painted in the list; freezes pinged from "
                       "outside over the half second after the click"),
    ("Ctrl+A", "the key, then the click -> a quarter of a second after each; freezes pinged from outside"),
    ("chapter tool", "the click on 替换 in the 查找替换 window -> the run's end; freezes pinged from outside"),
    ("图片→文字", "the click on 图片→文字 -> the page written; freezes pinged from outside"),
    ("compiled-help e-book of", "小说 > 制作成电子书 -> the e-book in place, less chmcmd's own stretch (a stand-in "
                                "on PATH notes its start and end)"),
    ("whole-novel text export of 3,000 chapters from", "小说 > 制作成电子书(txt格式) -> its file written; cat of the "
                                                       "same pages into one file"),
    ("查找 over 3,000 chapters, from the click", "the click on 查找 in the 查找替换 window (所有章节), the pane "
                                               "showing the novel's contents page, its load over -> the result page "
                                               "loaded in the pane (the web view's end of its load); grep -c of the "
                                               "word's GB bytes over the same files, process start to end; freezes "
                                               "pinged from outside"),
    ("查找", "the start of the run (the tool's run object) -> its result page written; grep -c of the word's GB "
            "bytes over the same files, process start to end"),
    ("替换", "the start of the run -> every page rewritten; sed -i over a fresh copy, process start to end"),
    ("whole-novel text export, 3,000", "the export routine called -> its file written; cat of the chapter files"),
    ("compiled-help e-book, 3,000", "the build routine called -> the e-book in place; chmcmd alone on the same "
                                    "project, process start to end"),
    ("import of that e-book", "the import routine called with the file -> the finished novel; extract_chmLib of "
                              "the same file, process start to end"),
    ("one large answer", "the request -> the whole body in memory; curl's own time_total of the same transfer"),
]


def load_now():
    return os.getloadavg()[0]


def where(busy):
    """How the machine was as a row was measured: quiet or beside busy processes, and its load average then."""
    return "%s, load %.1f" % ("quiet" if busy == 0 else "%d busy" % busy, load_now())


class Table:
    """The rows as measured; shown quiet rows first, then the rows beside each number of busy processes in turn.
    `level` is the number of busy processes beside the rows added next (0: quiet)."""

    def __init__(self):
        self.rows = []
        self.level = 0

    def add(self, path, measured, target, met, timed=""):
        """`timed`: from which action to which sight the row's figure runs, as a user repeating it would time it."""
        timed = timed or next((how for start, how in TIMED if path.startswith(start)), "")
        row = (path, timed, measured, target, "met" if met else ("NOT met" if met is not None else "-"))
        self.rows.append((self.level, row))
        print("  %s: %s (target %s) %s" % (path, measured, target, row[4]))
        if timed:
            print("    timed: %s" % timed)
        sys.stdout.flush()

    def show(self):
        rows = [r for _, r in sorted(self.rows, key=lambda x: x[0])]  # stable: each level keeps its order
        head = ("path", "timed from -> to", "measured", "target", "")
        w = [max(len(r[i]) for r in rows + [head]) for i in range(5)]
        line = lambda r: "| " + " | ".join(c.ljust(w[i]) for i, c in enumerate(r)) + " |"
        print()
        print(line(head))
        print("|" + "|".join("-" * (x + 2) for x in w) + "|")
        for r in rows:
            print(line(r))
        self.show_by_row()

    def show_by_row(self):
        """The table as the README gives it: one line a row, its figure quiet and beside each number of busy
        processes side by side, each with its load, and marked met only where every level is met."""
        levels = sorted({level for level, _ in self.rows})
        by_path, order = {}, []
        for level, (path, timed, measured, target, met) in self.rows:
            m = re.match(r"^(.*) \((quiet|\d+ busy)(?:, load ([\d.]+))?\)$", path)
            label, load = (m.group(1), m.group(3)) if m else (path, None)
            if label not in by_path:
                by_path[label] = {"timed": timed, "target": target, "cells": {}, "met": []}
                order.append(label)
            row = by_path[label]
            row["cells"][level] = measured + ("; load %s" % load if load else "") + (
                " (not met)" if met == "NOT met" else "")
            row["met"].append(met)
        names = ["quiet" if level == 0 else "beside %d busy processes" % level for level in levels]
        print()
        print("| path | timed from -> to | target | " + " | ".join(names) + " | |")
        print("|---|---|---|" + "---|" * len(levels) + "---|")
        for label in order:
            row = by_path[label]
            judged = [m for m in row["met"] if m != "-"]
            mark = "-" if not judged else "met" if all(m == "met" for m in judged) and len(judged) == len(levels) \
                else "NOT met"
            print("| %s | %s | %s | %s | %s |" % (label, row["timed"], row["target"],
                                                  " | ".join(row["cells"].get(level, "not measured")
                                                             for level in levels), mark))


def update_rows(build, display, table, rows, busy_levels):
    n = int(env("PELVORA_BENCH_UPDATE"))
    cases = []
    if "update" in rows:
        cases.append((20, "update of %d new chapters, 20 ms latency, 8 slots" % n))
    if "latency0" in rows:
        cases.append((0, "same at 0 ms latency"))
    if "oneslot" in rows:
        one = int(env("PELVORA_BENCH_ONESLOT"))
        cases.append((20, "update of %d new chapters, 20 ms latency, 1 slot" % one, 1, one))
    for case in cases:
        latency, label = case[0], case[1]
        slots, chapters = (case[2], case[3]) if len(case) > 2 else (8, n)
        site = LoopSite(build, chapters, latency)
        try:
            for busy in busy_levels:
                table.level = busy
                floors, runs, pinged = [], [], []
                load = start_busy(busy)
                try:
                    # A run of a tenth of a second is at the mercy of the scheduler: each side is taken as the
                    # median of several, curl and the program in turn; as many runs again with the windows pinged
                    # give the freezes.
                    for _ in range(int(env("PELVORA_BENCH_REPEAT"))):
                        floors.append(curl_floor(site, slots))
                        runs.append(run_update(build, display, site, slots))
                        pinged.append(run_update(build, display, site, slots, ping=True))
                finally:
                    stop_busy(load)
                floor = statistics.median(floors)
                r = {k: statistics.median(x[k] for x in runs) for k in ("ms", "cpu_ms", "window_cpu_ms")}
                for k in ("gap_ms", "bare_gap_ms", "probe_gap_ms"):
                    r[k] = max(x[k] for x in pinged)
                ratio = r["ms"] / floor
                here = where(busy)
                limit = 1.05 if slots == 1 else 1.1 if latency else 2.0
                measured = "%.2fx curl (%.0f / %.0f ms), %.2f ms CPU/chapter, window thread %.2f ms/chapter " \
                           "(medians of %d); longest freeze %.0f ms (bare window %.0f ms, loop probe %.0f ms; the " \
                           "longest of %d pinged runs)" % (
                               ratio, r["ms"], floor, r["cpu_ms"], r["window_cpu_ms"], len(runs), r["gap_ms"],
                               r["bare_gap_ms"], r["probe_gap_ms"], len(pinged))
                # The window thread's share: one slot's chapters come each alone, and its target is the tighter.
                window_limit = 0.15 if slots == 1 else 0.3
                met = ratio <= limit and ((latency and slots > 1) or r["window_cpu_ms"] <= window_limit)
                table.add("%s (%s)" % (label, here), measured,
                          "<= %sx curl%s%s" % ("%.2f" % limit if slots == 1 else "%.1f" % limit,
                                               " with one connection" if slots == 1 else "",
                                               "" if latency and slots > 1 else
                                               "; <= %.2g ms/chapter on the window thread" % window_limit),
                          met)
        finally:
            site.close()


def growth_row(build, display, table, busy=0):
    # Each run is started by 更新所有小说 in a window that has settled, so no start-up work falls in it, and its CPU is
    # taken from the contents request (noted by the program at that moment) to the end of its work. The sizes are run
    # in turns, so a stretch in which the machine runs slower falls on every size alike.
    sizes = [int(x) for x in env("PELVORA_BENCH_GROWTH").split(",")]
    sites = {}
    runs = {n: [] for n in sizes}
    try:
        # Chapters of the size real sites serve: some 7,500 bytes of GB text in a page of about 11 KB.
        for n in sizes:
            sites[n] = LoopSite(build, n, 0, text=int(env("PELVORA_BENCH_GROWTH_TEXT")))
        for _ in range(int(env("PELVORA_BENCH_GROWTH_REPEAT"))):
            for n in sizes:
                runs[n].append(run_update(build, display, sites[n], 8, click=True))
    finally:
        for site in sites.values():
            site.close()
    per = []
    for n in sizes:
        cpu = statistics.median(r["cpu_ms"] for r in runs[n])
        per.append((n, cpu))
        print("    %d chapters: %.2f ms CPU per chapter (median of %d, from %.2f to %.2f; %.0f ms)" % (
            n, cpu, len(runs[n]), min(r["cpu_ms"] for r in runs[n]), max(r["cpu_ms"] for r in runs[n]),
            statistics.median(r["ms"] for r in runs[n])))
    values = [v for _, v in per]
    spread = max(values) / min(values) if min(values) > 0 else float("inf")
    # What is judged: the CPU each further chapter adds between two sizes, which a cost per run (the pane's page, the
    # threads' first work) does not enter: flat within 20 % and at most 0.3 ms. The CPU per chapter of each size, and
    # its spread, are shown beside it.
    added = [(a[0], b[0], (b[1] * b[0] - a[1] * a[0]) / (b[0] - a[0])) for a, b in zip(per, per[1:])]
    further = [x[2] for x in added]
    flat = bool(further) and min(further) > 0 and max(further) / min(further) <= 1.2 and max(further) <= 0.3
    table.add("growth: CPU per further chapter (%s)" % where(busy),
              "%s (max/min %.2f); per chapter %s (max/min %.2f)" % (
                  ", ".join("%d-%d: %.2f ms" % x for x in added),
                  max(further) / min(further) if further and min(further) > 0 else float("inf"),
                  ", ".join("%d: %.2f ms" % p for p in per), spread),
              "flat within 20%, <= 0.3 ms", flat)


def detect_row(build, display, table, busy=0, foreign=False):
    # Started as a user starts it, by 更新所有小说 in a window that has settled, several times (the median judged, the
    # longest freeze of any run): a single run on this kind of machine moves by a fifth from one to the next. One run
    # at start-up is shown beside it: there the web engine's own start shares the machine.
    # The novel is as the program's last update left it, when the site listed the stored chapters (its contents page
    # and what that update kept of the list); or (`foreign`) its contents page is one the program did not write, as
    # after an import, a recovery or an older version, which the run writes again whole, and no update of the program
    # has read its list before.
    stored = int(env("PELVORA_BENCH_DETECT"))
    whose = ", List.htm not written by the program" if foreign else ""
    site = LoopSite(build, stored + 5, 0)
    library = None
    try:
        page, library = (foreign_contents_page(stored), None) if foreign else \
            (None, last_update_library(build, display, site, stored))
        runs, pinged = [], []
        for _ in range(int(env("PELVORA_BENCH_DETECT_REPEAT"))):
            runs.append(run_update(build, display, site, 8, stored=stored, click=True, contents_page=page,
                                   library=library))
            pinged.append(run_update(build, display, site, 8, stored=stored, click=True, ping=True,
                                     contents_page=page, library=library))
        at_start = run_update(build, display, site, 8, stored=stored, ping=True, contents_page=page, library=library)
    finally:
        site.close()
        if library:
            shutil.rmtree(library, ignore_errors=True)
    ms = [r["detect_ms"] for r in runs]
    detect = statistics.median(ms)
    gap, bare, probe = (max(r[k] for r in pinged) for k in ("gap_ms", "bare_gap_ms", "probe_gap_ms"))
    cpu = [r["cpu_ms"] * 5 for r in runs]
    table.add("new-chapter detection, %d stored + 5 new%s (%s)" % (stored, whose, where(busy)),
              "%.0f ms contents answered -> first new chapter requested (median of %d clicked runs, %.0f-%.0f), "
              "the run's CPU %.0f ms (median, %.0f-%.0f); longest freeze %.0f ms (bare window %.0f ms, loop probe "
              "%.0f ms; as many runs pinged); at start-up %.0f ms, freeze %.0f ms" % (
                  detect, len(ms), min(ms), max(ms), statistics.median(cpu), min(cpu), max(cpu), gap, bare, probe,
                  at_start["detect_ms"], at_start["gap_ms"]),
              "<= 150 ms; the run's CPU <= 200 ms; no freeze > 50 ms",
              detect <= 150 and statistics.median(cpu) <= 200 and gap <= 50)
    # The same runs, from the last new chapter stored to the novel's List.htm written and the program settled.
    list_gap, list_bare, list_probe = (max(r[k] for r in pinged + [at_start])
                                       for k in ("list_gap_ms", "list_bare_gap_ms", "list_probe_gap_ms"))
    list_ms = statistics.median(r["list_ms"] for r in runs)
    table.add("contents page after an update of a %d-chapter novel%s (%s)" % (stored + 5, whose, where(busy)),
              "longest freeze %.0f ms (bare window %.0f ms, loop probe %.0f ms) from the last chapter stored to "
              "List.htm written (the longest of %d pinged runs; written %.0f ms after, median of %d)" % (
                  list_gap, list_bare, list_probe, len(pinged) + 1, list_ms, len(runs)),
              "no freeze > 50 ms; written <= 300 ms after the last chapter", list_gap <= 50 and list_ms <= 300)


def detect_disk_row(build, display, table, busy=0):
    """New-chapter detection on a library whose List.htm the program did not write (the page is written whole at the
    end), beside a process filling the same disk: the window's longest freeze from the click to the run settled,
    pinged from outside, against the idle bare window's over the same stretches."""
    stored = int(env("PELVORA_BENCH_DETECT"))
    page = foreign_contents_page(stored)
    site = LoopSite(build, stored + 5, 0)
    disk = DiskWriter()
    try:
        pinged = [run_update(build, display, site, 8, stored=stored, click=True, ping=True, contents_page=page)
                  for _ in range(int(env("PELVORA_BENCH_DETECT_REPEAT")))]
    finally:
        disk.close()
        site.close()
    gap, bare, probe = (max(r[k] for r in pinged) for k in ("whole_gap_ms", "whole_bare_gap_ms", "whole_probe_gap_ms"))
    ms = [r["detect_ms"] for r in pinged]
    table.add("new-chapter detection beside a disk writer, %d stored + 5 new, List.htm not written by the program (%s)"
              % (stored, where(busy)),
              "longest freeze %.0f ms (bare window %.0f ms, loop probe %.0f ms; the longest of %d pinged runs); "
              "first new chapter requested %.0f ms after the contents page came (median)" % (
                  gap, bare, probe, len(pinged), statistics.median(ms)),
              "no freeze > 50 ms", gap <= 50)


def process_tree(pid):
    """The process and every process it started, and theirs (the web engine's helpers)."""
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        try:
            for task in os.listdir("/proc/%d/task" % p):
                try:
                    with open("/proc/%d/task/%s/children" % (p, task)) as f:
                        todo += [int(x) for x in f.read().split()]
                except OSError:
                    pass
        except OSError:
            pass
    return found


def tree_pss_mb(pid):
    """(total, {pid: MB}): the proportional set size of every process of the tree, as the kernel counts it
    (smaps_rollup), each page shared with other processes counted as its share."""
    each = {}
    for p in process_tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        each[p] = int(line.split()[1]) / 1024.0
        except OSError:
            pass
    return sum(each.values()), each


class WindowShow(OutsideClient):
    """Sees from outside when a rectangle of the main window of `pid` changes (bench/windowshow reads its pixels off
    the display every 3 ms)."""

    def __init__(self, pid, path, display, rect):
        super().__init__("windowshow", pid, path, display, rect)

    def changes(self):
        return self.notes(lambda at, pixels: (float(at), pixels))

    def shown_after(self, start_ms, quiet_ms=1000, timeout=60):
        """(first, last): ms from `start_ms` to the first change of the pixels after it, and to the last change
        before they stayed the same for `quiet_ms` (the page in whole, nothing more coming)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            after = [(t, h) for t, h in self.changes() if t > start_ms]
            if after and time.monotonic() * 1000.0 - max(after[-1][0], start_ms) > quiet_ms:
                return after[0][0] - start_ms, after[-1][0] - start_ms
            time.sleep(0.02)
        raise RuntimeError("the pane did not change after the click")


def contents_home(build, display, stored):
    """A data folder with one novel of `stored` chapters, its contents page as the program writes it and the first
    chapter's page; the settings place the panes where the row clicks. Returns (home, chapter page)."""
    page, written_in = written_contents_page(build, display, stored)
    home = prepare_home(build, update=False)
    db = sqlite3.connect(os.path.join(home, "pim.mdb"))
    db.execute("insert into book_novel (NovelID, NovelName, ListUrl, bIsEnd, Displayorder) values ('000001', "
               "'测速小说', '/nowhere/list.htm', '0', 1)")
    db.executemany("insert into book_novelcontent (NovelID, Title, DownDate, DownTime, bIsRead, displayorder, Volume, "
                   "WordNums) values ('000001', ?, '2026-12-01', '08:00:00', '1', ?, ?, 3000)",
                   (("第%d章 风起云涌" % i, i, "第%d卷" % ((i - 1) // 100 + 1)) for i in range(1, stored + 1)))
    db.commit()
    db.close()
    folder = os.path.join(home, "chm", "000001")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "List.htm"), "wb") as f:
        f.write(page.replace(written_in.encode(), home.encode()))
    chapter = os.path.join(folder, "1.htm")
    text = "".join("<p>&nbsp;&nbsp;&nbsp;&nbsp;%s</p>\r\n" % ("天地玄黄宇宙洪荒日月盈昃辰宿列张" * 4) for _ in range(60))
    with open(chapter, "wb") as f:
        f.write(("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>第1章 "
                 "风起云涌</title></head><body><h1>第1章 风起云涌</h1>%s</body></html>" % text).encode("gbk"))
    write_settings(home, {"bIsAutoAllReNew": "0", "bIsNewMessageView": "0", "bIsNotify": "0",
                          "bIsStartLastArticle": "0", "Left1": str(CONTENTS_TREE_PX * 15),
                          "Right1": str(CONTENTS_LIST_PX * 15)})
    return home, chapter


# Where the memory row clicks, in the main window's coordinates: the tree's width and the list's height as the
# settings above place them, the novel's node and the first row of its list.
CONTENTS_TREE_PX, CONTENTS_LIST_PX = 200, 300


def contents_row(build, display, table, busy=0):
    """A long novel's contents page in the pane, then one chapter: the memory of every process of the program's
    tree (PSS, as the kernel counts it) beside a bare Qt + web-engine window showing that chapter, both running side
    by side; from the click on the novel's node to its contents page shown in the pane (its pixels read off the
    display), and the window's freezes pinged from outside meanwhile."""
    stored = int(env("PELVORA_BENCH_CONTENTS"))
    home, chapter = contents_home(build, display, stored)
    runs = []
    try:
        for _ in range(int(env("PELVORA_BENCH_CONTENTS_REPEAT"))):
            runs.append(contents_run(build, display, home, chapter))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    shown = statistics.median(r["contents_first"] for r in runs)
    whole = statistics.median(r["contents_last"] for r in runs)
    chapter_shown = statistics.median(r["chapter_first"] for r in runs)
    freeze = max(r["freeze"] for r in runs)
    bare_freeze = max(r["bare_freeze"] for r in runs)
    worst = max(runs, key=lambda r: r["chapter_mb"] / r["bare_mb"])
    ratio = worst["chapter_mb"] / worst["bare_mb"]
    table.add("a long novel's contents page, then a chapter, %d chapters (%s)" % (stored, where(busy)),
              "memory once the chapter is shown %.2fx the bare window (%.0f / %.0f MB PSS of every process; "
              "%.0f MB with the contents page shown; the largest of %d runs); contents page shown %.0f ms after the "
              "click, whole %.0f ms, the chapter %.0f ms after its click (medians); longest freeze %.0f ms (bare "
              "window %.0f ms)" % (ratio, worst["chapter_mb"], worst["bare_mb"], worst["contents_mb"], len(runs),
                                   shown, whole, chapter_shown, freeze, bare_freeze),
              "<= 1.2x the bare window once a chapter is shown; the contents page shown <= 100 ms, no freeze > 50 ms",
              ratio <= 1.2 and shown <= 100 and freeze <= 50)


def clickfloor_row(build, display, table, busy=0):
    """The floor of a navigation from a click: the program's pane and a bare window with a list of pages and a web
    view with the pane's settings (bench/barepane), each clicked as a user clicks (xdotool), from the click to the
    page's first pixels in the view (windowshow): a chapter's page and the long contents page, after a blank page,
    in turns (the program's clicks, then the bare window's, twice), so both meet the same machine."""
    stored = int(env("PELVORA_BENCH_CONTENTS"))
    clicks = int(env("PELVORA_BENCH_CLICKFLOOR"))
    home, chapter = contents_home(build, display, stored)
    blank = os.path.join(home, "blank.htm")
    with open(blank, "w") as f:
        f.write("<html><body></body></html>")
    times = {("ours", "chapter"): [], ("ours", "contents"): [], ("bare", "chapter"): [], ("bare", "contents"): []}
    try:
        for _ in range(2):
            clickfloor_run(build, display, home, None, clicks, times)
            clickfloor_run(build, display, home, [chapter, os.path.join(os.path.dirname(chapter), "List.htm"), blank],
                           clicks, times)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    med = {k: statistics.median(v) for k, v in times.items()}
    span = {k: "%.0f-%.0f" % (min(v), max(v)) for k, v in times.items()}
    table.add("a navigation from a click, beside a bare pane, %d chapters (%s)" % (stored, where(busy)),
              "a chapter shown %.0f ms after the click on its row (%s; bare pane %.0f ms, %s), the contents page "
              "%.0f ms after the click on the novel's node (%s; bare pane %.0f ms, %s; medians of %d clicks each)"
              % (med[("ours", "chapter")], span[("ours", "chapter")], med[("bare", "chapter")],
                 span[("bare", "chapter")], med[("ours", "contents")], span[("ours", "contents")],
                 med[("bare", "contents")], span[("bare", "contents")], len(times[("ours", "chapter")])),
              "none (the floor of the two rows above)", None)


def clickfloor_run(build, display, home, pages, clicks, times):
    """One window's clicks: the program's (`pages` None) or the bare pane's over `pages` (chapter, contents, blank)."""
    side = "ours" if pages is None else "bare"
    command = [os.path.join(build, "src", "app", "pelvora")] if pages is None else \
        [os.path.join(build, "bench", "barepane")] + pages
    proc = subprocess.Popen(command, env=program_env(home, display), start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watch = None
    try:
        if pages is None:
            window_settled(proc, home, display)
            band = (CONTENTS_TREE_PX + 45, CONTENTS_LIST_PX + 140, 400, 120)
            # The first chapter's row; the tree's root (a blank pane), then the novel's node (its contents page).
            steps = [("chapter", CONTENTS_TREE_PX + 100, 110), (None, 89, 90), ("contents", 89, 108)]
        else:
            if subprocess.run([os.path.join(build, "bench", "activatewindow"), str(proc.pid), "60000"],
                              env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL).returncode != 0:
                raise RuntimeError("the bare pane did not come up")
            time.sleep(1.0)
            band = (245, 20, 400, 120)
            # Rows of 20 pixels: the chapter, the contents page, the blank page.
            steps = [("chapter", 100, 10), (None, 100, 50), ("contents", 100, 30)]
        watch = WindowShow(proc.pid, os.path.join(home, "show.txt"), display, band)
        watch.wait_started()
        time.sleep(0.5)
        # The novel's list first, where the chapter's row is (the bare pane shows a blank page).
        _what, x, y = steps[-1]
        watch.shown_after(click_at(display, proc.pid, x, y), quiet_ms=600)
        for _ in range(clicks):
            for what, x, y in steps:
                clicked = click_at(display, proc.pid, x, y)
                first, _last = watch.shown_after(clicked, quiet_ms=600)
                if what:
                    times[(side, what)].append(first)
    finally:
        if watch:
            watch.close()
        end_as_exit(proc)
        try:
            os.unlink(os.path.join(home, "show.txt"))
        except OSError:
            pass


def click_at(display, window_pid, x, y):
    """A click of the left button at (x, y) of the main window of `window_pid`, as a user's: the pointer is put
    there first, and the click's time is taken as the click alone is sent (xdotool's start included, a few ms)."""
    e = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(window_pid), "--name", ".",
                    "mousemove", "--window", "%1", str(x), str(y)], env=e, check=True, stdout=subprocess.DEVNULL)
    time.sleep(0.2)
    clicked = time.monotonic() * 1000.0
    subprocess.run(["xdotool", "click", "1"], env=e, check=True, stdout=subprocess.DEVNULL)
    return clicked


def contents_run(build, display, home, chapter):
    bare_home = tempfile.mkdtemp(prefix="pelvora-bench-bare-")
    bare = subprocess.Popen([os.path.join(build, "bench", "trivialwindow"), "--idle", "--show", chapter],
                            env=program_env(bare_home, display), start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    proc = watch = pings = bare_pings = None
    try:
        # The bare window is up before the program starts, so the program's window lies above it.
        bare_pings = Pinger(bare.pid, os.path.join(bare_home, "ping.txt"), display)
        bare_pings.wait_started()
        proc = subprocess.Popen([os.path.join(build, "src", "app", "pelvora")], env=program_env(home, display),
                                start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window_settled(proc, home, display)
        # The pane: right of the tree, below the toolbar, the list and the pane's toolbar; its top band, where a page
        # begins. (The bare window was mapped first: the program's lies above it.)
        pane = (CONTENTS_TREE_PX + 45, CONTENTS_LIST_PX + 140, 400, 120)
        watch = WindowShow(proc.pid, os.path.join(home, "show.txt"), display, pane)
        watch.wait_started()
        pings = Pinger(proc.pid, os.path.join(home, "ping.txt"), display)
        pings.wait_started()
        time.sleep(0.5)
        clicked = click_at(display, proc.pid, 89, 108)  # the novel's node under the tree's root
        first, last = watch.shown_after(clicked)
        freeze = pings.longest(clicked, clicked + last + 200)
        bare_freeze = bare_pings.longest(clicked, clicked + last + 200)
        time.sleep(1.0)
        contents_mb = tree_pss_mb(proc.pid)[0]
        clicked = click_at(display, proc.pid, CONTENTS_TREE_PX + 100, 110)  # the first chapter's row
        chapter_first, chapter_last = watch.shown_after(clicked)
        time.sleep(1.0)
        chapter_mb, each = tree_pss_mb(proc.pid)
        bare_mb, bare_each = tree_pss_mb(bare.pid)
        print("    contents page shown %.0f ms (whole %.0f ms), %.0f MB; chapter shown %.0f ms, %.0f MB %s; bare "
              "window %.0f MB %s" % (first, last, contents_mb, chapter_first, chapter_mb,
                                     sorted(round(v) for v in each.values()), bare_mb,
                                     sorted(round(v) for v in bare_each.values())))
        return {"contents_first": first, "contents_last": last, "chapter_first": chapter_first,
                "contents_mb": contents_mb, "chapter_mb": chapter_mb, "bare_mb": bare_mb, "freeze": freeze,
                "bare_freeze": bare_freeze}
    finally:
        for w in (watch, pings, bare_pings):
            if w:
                w.close()
        if proc:
            end_as_exit(proc)
        kill_group(bare)
        shutil.rmtree(bare_home, ignore_errors=True)
        for name in ("loop.txt", "show.txt", "ping.txt"):
            try:
                os.unlink(os.path.join(home, name))
            except OSError:
                pass


def window_settled(proc, home, display):
    """Returns once the window is up, active and its web engine started, the process settled: as a user finds it."""
    activate = subprocess.run([os.path.join(BUILD, "bench", "activatewindow"), str(proc.pid), "60000"],
                              env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL)
    if activate.returncode != 0:
        raise RuntimeError("the program's window did not come up")
    deadline = time.monotonic() + 60
    while probe_lines(home)[1] is None:
        if time.monotonic() > deadline or proc.poll() is not None:
            raise RuntimeError("the program's window was not ready")
        time.sleep(0.01)
    time.sleep(0.5)  # the web engine's first page and process start come after the window is usable
    settled_cpu(proc.pid, home, quiet_ms=2.0, every_s=0.1)


def startup_row(build, display, table, busy=0):
    novels, chapters, files = (int(x) for x in env("PELVORA_BENCH_START").split(":"))
    pelvora = os.path.join(build, "src", "app", "pelvora")
    trivial = os.path.join(build, "bench", "trivialwindow")
    empty = tempfile.mkdtemp(prefix="pelvora-bench-")
    try:
        # Where the desktop's locale is not Chinese (the machine's own, C.UTF-8 here) the program writes a Chinese one
        # for the libraries before they are initialised, in one start of its image (counted); a Chinese desktop's
        # start is measured beside it.
        # Each start follows a clean end, as a user's does; one more case follows a killed run, where the start reads
        # every page of the library before it opens it (judged by no target: it shows what that costs).
        for label, nfiles, locale, killed in (
                ("%d novels / %d chapters" % (novels, chapters), 0, None, False),
                ("%d novels / %d chapters, LANG=zh_CN.UTF-8" % (novels, chapters), 0, "zh_CN.UTF-8", False),
                ("with %d chapter files" % files, files, None, False),
                ("%d novels / %d chapters, each after a killed run" % (novels, chapters), 0, None, True)):
            home = startup_home(build, novels, chapters, nfiles)
            try:
                # The first start copies the shipped files.
                time_to_ready(pelvora, home, display, locale=locale, killed=killed)
                ours, floor = [], []
                for _ in range(5):
                    floor.append(time_to_ready(trivial, empty, display, locale=locale))
                    ours.append(time_to_ready(pelvora, home, display, locale=locale, killed=killed))
                ratio = statistics.median(ours) / statistics.median(floor)
                starts = image_starts(pelvora, home, display, locale=locale)
                table.add("start-up to the first answered ping, %s (%s)" % (label, where(busy)),
                          "%.2fx (%.0f / %.0f ms, medians of 5); starts of the image: %s" % (
                              ratio, statistics.median(ours), statistics.median(floor),
                              "not counted (no strace)" if starts is None else starts),
                          "-" if killed else "<= 1.1x a bare Qt + web-engine window, one start of the image",
                          None if killed else ratio <= 1.1 and starts in (None, 1))
            finally:
                shutil.rmtree(home, ignore_errors=True)
    finally:
        shutil.rmtree(empty, ignore_errors=True)


def bench_json(folder, name):
    try:
        with open(os.path.join(folder, name + ".json")) as f:
            return {b["name"]: b for b in json.load(f)["benchmarks"]}
    except (OSError, ValueError, KeyError):
        return {}


def bench_named(data, name):
    """The run of a benchmark without arguments, whatever Google Benchmark appends to its name (/iterations:N,
    /manual_time)."""
    for full, b in data.items():
        if full.split("/")[0] == name and not b.get("error_occurred"):
            return b
    return None


def ms(b):
    if not b:
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def bench_load(folder, name):
    try:
        with open(os.path.join(folder, name + ".load")) as f:
            return float(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def beside(b):
    """The freeze of the idle bare window pinged beside a window benchmark's own, when it was."""
    bare = b.get("bare_freeze_ms", -1)
    return "" if bare is None or bare < 0 else " (bare window %.0f ms)" % bare


def cpp_rows(folder, table, busy):
    """The rows of the C++ benchmarks run-bench.sh ran (quiet, or beside `busy` processes) into `folder`."""
    table.level = busy

    def here(exe):
        load = bench_load(folder, exe)
        return "%s%s" % ("quiet" if busy == 0 else "%d busy" % busy, "" if load is None else ", load %.1f" % load)

    select = bench_json(folder, "bench_mainwindow_select")
    with_page = {}
    for name, b in sorted(select.items()):
        if not name.startswith("BM_SelectLongNovel/"):
            continue
        size = name.split("/")[1]
        label = "select a novel of %s chapters (%s)" % (size, here("bench_mainwindow_select"))
        if b.get("error_occurred"):
            table.add(label, "failed: %s" % b.get("error_message", "?"), "first rows <= 100 ms, no freeze > 50 ms",
                      False)
            continue
        first, freeze = b.get("first_rows_ms", 0), b.get("freeze_ms", 0)
        with_page[size] = (first, freeze)
        table.add(label, "first rows %.0f ms, longest freeze %.0f ms%s" % (first, freeze, beside(b)),
                  "first rows <= 100 ms, no freeze > 50 ms", first <= 100 and freeze <= 50)
    for name, b in sorted(select.items()):
        if not name.startswith("BM_SelectWithoutContentsPage/"):
            continue
        size = name.split("/")[1]
        label = "select a novel of %s chapters whose List.htm is missing (%s)" % (size, here("bench_mainwindow_select"))
        target = "as with its List.htm: first rows <= 100 ms, no freeze > 50 ms"
        if b.get("error_occurred"):
            table.add(label, "failed: %s" % b.get("error_message", "?"), target, False)
            continue
        first, freeze = b.get("first_rows_ms", 0), b.get("freeze_ms", 0)
        ref = with_page.get(size)
        table.add(label, "first rows %.0f ms, longest freeze %.0f ms%s%s" % (
            first, freeze, beside(b), "" if ref is None else " (with List.htm: %.0f / %.0f ms)" % ref),
                  target, first <= 100 and freeze <= 50)
    bridge = bench_json(folder, "bench_mainwindow_accessible")
    target = "no freeze > 50 ms"
    found = False
    for name, b in sorted(bridge.items()):
        if not name.startswith("BM_SelectWithScreenReaderBridge/"):
            continue
        found = True
        label = "Ctrl+A, then a click on one row, in a list of %s chapters with a screen reader's bridge on (%s)" % (
            name.split("/")[1], here("bench_mainwindow_accessible"))
        if b.get("error_occurred"):
            table.add(label, "failed: %s" % b.get("error_message", "?"), target, False)
            continue
        all_ms, click = b.get("select_all_ms", 0), b.get("click_ms", 0)
        table.add(label, "Ctrl+A %.0f ms, click %.0f ms%s (longest freezes of 3 runs)" % (all_ms, click, beside(b)),
                  target,
                  all_ms <= 50 and click <= 50)
    if not found:
        table.add("Ctrl+A and a click with a screen reader's bridge on (%s)" % here("bench_mainwindow_accessible"),
                  "not measured (bench_mainwindow_accessible missing or failed)", target, None)
    tool = bench_json(folder, "bench_editor_chaptertool")
    runs = {}
    for name, b in tool.items():
        if name.startswith("BM_ToolOverChapters/") and not b.get("error_occurred"):
            runs[name.split("/")[1]] = (b.get("run_ms", 0), b.get("freeze_ms", 0), beside(b))
    label = "chapter tool: 替换 over every chapter of a long novel, scope 选中 (%s)" % here("bench_editor_chaptertool")
    target = "no freeze > 50 ms, as over 所有章节"
    if "0" in runs:
        measured = "%.1f s, longest freeze %.0f ms%s" % (runs["0"][0] / 1000.0, runs["0"][1], runs["0"][2])
        if "1" in runs:
            measured += " (所有章节: %.1f s, freeze %.0f ms%s)" % (runs["1"][0] / 1000.0, runs["1"][1], runs["1"][2])
        table.add(label, measured, target, runs["0"][1] <= 50 and runs.get("1", (0, 0))[1] <= 50)
    else:
        table.add(label, "not measured (bench_editor_chaptertool missing or failed)", target, None)
    ocr = bench_named(bench_json(folder, "bench_editor_picturetotext"), "BM_PictureToTextInTheWindow")
    label = "图片→文字 on a chapter of pictures (%s)" % here("bench_editor_picturetotext")
    target = "<= 1.5x tesseract on one thread, no freeze > 50 ms beyond the bare window's"
    if ocr is None:
        table.add(label, "not measured (bench_editor_picturetotext missing or failed)", target, None)
    else:
        ours_ms, tool_ms = ocr.get("run_ms", 0), ocr.get("tesseract_ms", 0)
        freeze, bare = ocr.get("freeze_ms", 0), ocr.get("bare_freeze_ms", -1)
        ratio = ours_ms / tool_ms if tool_ms else float("inf")
        table.add(label, "%.2fx (%.2f / %.2f s for %d pictures, medians in turns), longest freeze %.0f ms%s" % (
            ratio, ours_ms / 1000.0, tool_ms / 1000.0, ocr.get("pictures", 0), freeze, beside(ocr)), target,
                  ratio <= 1.5 and freeze <= max(50, bare))
    # The e-book and the text export picked in the window, on a novel a script made: the program's own part of the
    # e-book (everything but chmcmd) against chmcmd's, and the export against cat of the same pages.
    window = bench_json(folder, "bench_ebooks_window")
    ebook = bench_named(window, "BM_EbookFromTheWindow")
    label = "compiled-help e-book of 3,000 chapters from the window: the program's part (%s)" % here(
        "bench_ebooks_window")
    if ebook is None:
        table.add(label, "not measured (bench_ebooks_window missing or failed)", "<= 0.1x chmcmd's part", None)
    else:
        ours_ms, tool_ms = ebook.get("program_ms", 0), ebook.get("chmcmd_ms", 0)
        table.add(label, "%.3fx (%.0f ms: %.0f before chmcmd starts, %.0f after it ends; %.0f ms of CPU / chmcmd "
                         "%.0f ms, means of 3)" % (ours_ms / tool_ms if tool_ms else float("inf"), ours_ms,
                                                  ebook.get("before_compiler_ms", 0),
                                                  ours_ms - ebook.get("before_compiler_ms", 0),
                                                  ebook.get("program_cpu_ms", 0), tool_ms),
                  "<= 0.1x chmcmd's part", tool_ms > 0 and ours_ms <= 0.1 * tool_ms)
    export = bench_named(window, "BM_TextExportFromTheWindow")
    label = "whole-novel text export of 3,000 chapters from the window (%s)" % here("bench_ebooks_window")
    if export is None:
        table.add(label, "not measured (bench_ebooks_window missing or failed)", "<= 3.0x cat of the chapter files",
                  None)
    else:
        a, b = export.get("export_ms", 0), export.get("cat_ms", 0)
        table.add(label, "%.2fx (%.0f / %.0f ms, means of 5; %.0f ms of CPU)" % (
            a / b if b else float("inf"), a, b, export.get("export_cpu_ms", 0)), "<= 2.0x cat of the chapter files",
                  b > 0 and a <= 2.0 * b)
    pairs = [
        ("bench_editor_chaptertool", "BM_Find", "BM_GrepCount", "查找 over 3,000 chapters", "grep -c", 1.5),
        ("bench_editor_chaptertool", "BM_FindFromTheClick", "BM_GrepCountBesideTheWindow",
         "查找 over 3,000 chapters, from the click to the result page shown", "grep -c", 1.5),
        ("bench_editor_chaptertool", "BM_Replace", "BM_SedInPlace", "替换 over 3,000 chapters", "sed -i on a copy",
         1.0),
        ("bench_ebooks", "BM_TextExportWholeNovel", "BM_CatChapterFiles", "whole-novel text export, 3,000 chapters",
         "cat of the chapter files", 2.0),
        ("bench_ebooks", "BM_WholeCommand", "BM_ChmcmdAlone", "compiled-help e-book, 3,000 chapters",
         "chmcmd alone", 1.1),
        ("bench_imports", "BM_ImportChm3000Chapters", "BM_ExtractChmLibAlone", "import of that e-book",
         "extract_chmLib", 1.5),
        ("bench_download_large", "BM_LargeAnswer", "BM_CurlLargeAnswer",
         "one large answer (a %s MB picture)" % os.environ.get("PELVORA_BENCH_LARGE_MB", "20"),
         "curl -o /dev/null", 2.0),
    ]
    for exe, ours, floor, label, floor_label, limit in pairs:
        data = bench_json(folder, exe)
        label = "%s (%s)" % (label, here(exe))
        a = ms(bench_named(data, ours))
        b = ms(bench_named(data, floor))
        if a is None or b is None:
            table.add(label, "not measured (%s missing)" % exe, "<= %.1fx %s" % (limit, floor_label), None)
            continue
        spread = ""
        ours_b, floor_b = bench_named(data, ours), bench_named(data, floor)
        if "fastest_ms" in ours_b and "fastest_ms" in floor_b:
            # Runs in turns, medians judged; the fastest and slowest of each side shown beside them.
            spread = "; fastest %.0f / %.0f ms, slowest %.0f / %.0f ms" % (
                ours_b["fastest_ms"], floor_b["fastest_ms"], ours_b["slowest_ms"], floor_b["slowest_ms"])
        table.add(label, "%.2fx (%.0f / %.0f ms%s)" % (a / b, a, b, spread), "<= %.1fx %s" % (limit, floor_label),
                  a / b <= limit)


def first_touch_rows(build, table):
    """What the machine charges for memory touched for the first time, quiet and beside each number of busy
    processes, with the machine it was taken on: the figures that allocate afresh depend on it."""
    exe = os.path.join(build, "bench", "firsttouch")
    if not os.path.exists(exe):
        return
    for busy in table_levels():
        table.level = busy
        load = start_busy(busy)
        try:
            out = subprocess.run([exe], capture_output=True, text=True).stdout.strip()
        finally:
            stop_busy(load)
        table.add("the machine: memory touched for the first time (%s)" % where(busy), out or "failed", "-", None,
                  timed="a 4 KB page of fresh anonymous memory written once, against the same page written again")


def table_levels():
    """Quiet, then each number of busy processes the whole table is measured beside again."""
    return [0] + [int(b) for b in env("PELVORA_BENCH_TABLE_BUSY").split(",") if b.strip() and int(b) > 0]


def main():
    global BUILD
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    BUILD = build
    results = sys.argv[2] if len(sys.argv) > 2 else None
    if not shutil.which("curl") or not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("curl, Xvfb and xdotool are needed", file=sys.stderr)
        return 1
    rows = env("PELVORA_BENCH_ROWS").split(",")
    busy_levels = [0] + [int(b) for b in env("PELVORA_BENCH_BUSY").split(",") if b.strip() and int(b) > 0]
    print("cores %d, load %s" % (os.cpu_count(), " ".join("%.1f" % x for x in os.getloadavg())))
    table = Table()
    failed = False
    first_touch_rows(build, table)
    xvfb, display = start_xvfb()
    global BARE
    try:
        BARE = BareWindow(display)
        steps = []
        if "update" in rows or "latency0" in rows or "oneslot" in rows:
            steps.append(("update", 0, lambda busy: update_rows(build, display, table, rows, busy_levels)))
        for busy in table_levels():
            for name, row in (("growth", growth_row), ("detect", detect_row),
                              ("detectforeign", lambda *a, **k: detect_row(*a, foreign=True, **k)),
                              ("detectdisk", detect_disk_row),
                              ("startup", startup_row), ("contents", contents_row),
                              ("clickfloor", clickfloor_row)):
                if name in rows:
                    steps.append((name, busy, lambda busy, row=row: row(build, display, table, busy)))
        for name, busy, run in steps:
            table.level = busy
            load = start_busy(busy) if name != "update" else []
            try:
                run(busy)
            except Exception as e:  # one failed row does not hide the others
                table.add("%s (%s)" % (name, where(busy)), "failed: %s" % e, "-", False)
                failed = True
            finally:
                stop_busy(load)
    finally:
        if BARE:
            BARE.close()
            BARE = None
        # Asked to end, the server removes its lock file and socket; a killed one leaves them and takes the display
        # number from every later run on this machine.
        xvfb.terminate()
        xvfb.wait()
    if results:
        for busy in table_levels():
            folder = os.path.join(results, "quiet" if busy == 0 else "busy%d" % busy)
            if os.path.isdir(folder):
                cpp_rows(folder, table, busy)
            elif busy == 0:
                cpp_rows(results, table, 0)  # an older results folder: one level only
    table.show()
    return 1 if failed else 0


BUILD = "build"
BARE = None  # the idle bare window pinged beside the program's


if __name__ == "__main__":
    sys.exit(main())
