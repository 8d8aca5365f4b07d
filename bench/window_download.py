#!/usr/bin/env python3
"""Whole-program download benchmark.

Starts the real program under its own Xvfb on a fresh data folder holding one novel whose contents page lives on a
loopback site that answers every request after a fixed latency. The program updates the novel at start-up over its
parallel slots. In the same run, `curl --parallel` fetches the same chapter pages with as many connections: that is
the floor. Printed per case: the program's time from the first chapter request to the last chapter stored, as a
ratio to curl's time from its first to its last answer; CPU per stored chapter of the program and of its web-engine
processes; the peak resident memory of both; and the longest time the program's event loop did not turn during the
download.
"""
import argparse
import http.server
import os
import shutil
import signal
import socketserver
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Site:
    """A novel of `chapters` chapters in GBK; every answer waits `latency_ms` first."""

    def __init__(self, chapters, latency_ms):
        self.chapters = chapters
        self.latency = latency_ms / 1000.0
        self.lock = threading.Lock()
        self.reset()
        body = "夜色渐深，山风吹过竹林，远处传来几声犬吠。" * 90
        self.pages = {}
        for i in range(1, chapters + 1):
            self.pages["/b/c%d.htm" % i] = (
                "<html><head><title>第%d章</title></head><body><div id=content>第%d章 风起云涌<br>%s</div>"
                "</body></html>" % (i, i, body)).encode("gbk")
        rows = []
        for i in range(1, chapters + 1):
            if i % 100 == 1:
                rows.append("<tr><td class=\"vcss\">第%d卷</td></tr>" % (i // 100 + 1))
            rows.append("<tr><td><a href=\"/b/c%d.htm\">第%d章 风起云涌</a></td></tr>" % (i, i))
        self.contents = ("<html><head><title>目录</title></head><body><!--LIST START--><table>\n" + "\n".join(rows) +
                         "\n</table><!--LIST END--></body></html>").encode("gbk")
        self.on_first_chapter = None

    def reset(self):
        with self.lock:
            self.first_chapter = None
            self.last_answer = None
            self.answered = 0

    def answer(self, path):
        path = path.split("?")[0]
        if path == "/b/list.htm":
            return self.contents
        page = self.pages.get(path)
        if page is not None:
            callback = None
            with self.lock:
                if self.first_chapter is None:
                    self.first_chapter = time.monotonic()
                    callback = self.on_first_chapter
            if callback:
                callback()
        return page

    def answered_chapter(self):
        with self.lock:
            self.answered += 1
            self.last_answer = time.monotonic()


def make_server(site):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            body = site.answer(self.path)
            time.sleep(site.latency)
            if body is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=gbk")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            if self.path.startswith("/b/c"):
                site.answered_chapter()

        def log_message(self, *args):
            pass

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        request_queue_size = 128

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def curl_floor(site, port, slots):
    """Seconds from curl's first chapter request to its last answer."""
    with tempfile.NamedTemporaryFile("w", suffix=".cfg", delete=False) as cfg:
        for i in range(1, site.chapters + 1):
            cfg.write('url = "http://127.0.0.1:%d/b/c%d.htm"\noutput = "/dev/null"\n' % (port, i))
        name = cfg.name
    site.reset()
    subprocess.run(["curl", "-s", "--no-progress-meter", "--parallel", "--parallel-immediate", "--parallel-max", str(slots), "-K", name],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.unlink(name)
    if site.answered != site.chapters:
        raise RuntimeError("curl fetched %d of %d pages" % (site.answered, site.chapters))
    return site.last_answer - site.first_chapter


def proc_stat(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[1]), (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # ppid, cpu seconds
    except (OSError, IndexError, ValueError):
        return None, 0.0


def descendants(root):
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            ppid, _ = proc_stat(int(name))
            if ppid is not None:
                parents[int(name)] = ppid
    found = []
    frontier = [root]
    while frontier:
        p = frontier.pop()
        for child, parent in parents.items():
            if parent == p:
                found.append(child)
                frontier.append(child)
    return found


def cpu_split(root):
    """CPU seconds of the program and of all its child processes (the web engine's)."""
    _, own = proc_stat(root)
    return own, sum(proc_stat(c)[1] for c in descendants(root))


def peak_rss_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def is_renderer(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b"--type=renderer" in f.read()
    except OSError:
        return False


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


def prepare_home(build, port, slots):
    home = tempfile.mkdtemp(prefix="pelvora-bench-")
    template = os.path.join(build, "src", "mainwindow", "share", "pelvora", "pim.dat")
    if not os.path.exists(template):
        for root, _, files in os.walk(build):
            if "pim.dat" in files:
                template = os.path.join(root, "pim.dat")
                break
    shutil.copy(template, os.path.join(home, "pim.mdb"))
    db = sqlite3.connect(os.path.join(home, "pim.mdb"))
    db.execute("insert into book_novel (NovelID, NovelName, ListUrl, ListStart, ListEnd, ContentStart, ContentEnd, "
               "bIsEnd, Displayorder) values ('000001', '测速小说', ?, '<!--LIST START-->', '<!--LIST END-->', "
               "'<div id=content>', '</div>', '0', 1)", ("http://127.0.0.1:%d/b/list.htm" % port,))
    db.commit()
    db.close()
    settings = {"MultGetNums": slots, "bIsAutoAllReNew": "1", "NovelConnTimeOut": "30", "bIsNewMessageView": "0",
                "bIsNovelSetGood": "1", "DelayTime": "0", "bIsNovelPicDown": "0", "bIsNotify": "0",
                "bIsStartLastArticle": "0", "IntervalTime": "0"}
    with open(os.path.join(home, "book.ini"), "w", encoding="utf-8-sig") as f:
        f.write("[Main]\r\n" + "".join("%s=%s\r\n" % kv for kv in settings.items()))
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


def run_program(build, display, site, port, slots, timeout):
    home = prepare_home(build, port, slots)
    probe = os.path.join(home, "loop-gaps.txt")
    env = dict(os.environ, PELVORA_HOME=home, DISPLAY=display, QTWEBENGINE_DISABLE_SANDBOX="1",
               PELVORA_LOOP_PROBE=probe, XDG_CONFIG_HOME=os.path.join(home, "config"))
    env.pop("QT_QPA_PLATFORM", None)
    site.reset()
    marks = {}
    proc = subprocess.Popen([os.path.join(build, "src", "mainwindow", "pelvora")], env=env, start_new_session=True,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def first_chapter():
        marks["cpu0"] = cpu_split(proc.pid)

    site.on_first_chapter = first_chapter
    try:
        db = os.path.join(home, "pim.mdb")
        deadline = time.monotonic() + timeout
        end = None
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise RuntimeError("the program ended early (code %s)" % proc.returncode)
            if site.first_chapter is not None and stored_count(db) >= site.chapters:
                end = time.monotonic()
                break
            time.sleep(0.01)
        if end is None:
            raise RuntimeError("timed out with %d of %d chapters stored" % (max(stored_count(db), 0), site.chapters))
        cpu1 = cpu_split(proc.pid)
        children = descendants(proc.pid)
        renderers = [c for c in children if is_renderer(c)] or children
        result = {
            "time": end - site.first_chapter,
            "cpu_program_ms": (cpu1[0] - marks["cpu0"][0]) * 1000.0 / site.chapters,
            "cpu_renderer_ms": (cpu1[1] - marks["cpu0"][1]) * 1000.0 / site.chapters,
            "rss_program_mb": peak_rss_mb(proc.pid),
            "rss_renderer_mb": max([peak_rss_mb(c) for c in renderers] or [0.0]),
        }
        gap = 0
        start_ms, end_ms = site.first_chapter * 1000.0, end * 1000.0
        if os.path.exists(probe):
            with open(probe) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 2:
                        t, g = float(parts[0]), float(parts[1])
                        if t - g >= start_ms - 1 and t <= end_ms + 1:
                            gap = max(gap, g)
        result["gap_ms"] = gap
        return result
    finally:
        site.on_first_chapter = None
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)


def start_busy(n):
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(n)]


def stop_busy(procs):
    for p in procs:
        p.kill()
        p.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--cases", default="1000:20:4,1000:20:8,1000:100:8,3000:20:8",
                    help="chapters:latency_ms:slots, comma separated")
    ap.add_argument("--busy", default="0,4", help="numbers of busy processes to run beside, comma separated")
    ap.add_argument("--repeat", type=int, default=1)
    args = ap.parse_args()
    if not shutil.which("curl") or not shutil.which("Xvfb"):
        print("curl and Xvfb are needed", file=sys.stderr)
        return 1
    xvfb, display = start_xvfb()
    print("cores %d, load %s" % (os.cpu_count(), " ".join("%.1f" % x for x in os.getloadavg())))
    print("%-16s %4s %7s %7s %6s %8s %8s %8s %8s %7s" % ("case", "busy", "curl_s", "prog_s", "ratio", "cpu_prog",
                                                       "cpu_rend", "rss_prog", "rss_rend", "gap_ms"))
    failed = False
    try:
        for case in args.cases.split(","):
            chapters, latency, slots = (int(x) for x in case.split(":"))
            site = Site(chapters, latency)
            server = make_server(site)
            port = server.server_address[1]
            try:
                for busy in (int(b) for b in args.busy.split(",")):
                    for _ in range(args.repeat):
                        load = start_busy(busy)
                        try:
                            floor = curl_floor(site, port, slots)
                            r = run_program(args.build, display, site, port, slots, timeout=120 + chapters * latency
                                            / 1000.0)
                        except Exception as e:  # one failed case does not hide the others
                            print("%-16s %4d failed: %s" % (case, busy, e))
                            failed = True
                            continue
                        finally:
                            stop_busy(load)
                        print("%-16s %4d %7.2f %7.2f %6.2f %8.2f %8.2f %8.0f %8.0f %7.0f" % (
                            case, busy, floor, r["time"], r["time"] / floor, r["cpu_program_ms"],
                            r["cpu_renderer_ms"], r["rss_program_mb"], r["rss_renderer_mb"], r["gap_ms"]))
                        sys.stdout.flush()
            finally:
                server.shutdown()
                server.server_close()
    finally:
        xvfb.kill()
        xvfb.wait()
    print("(times in seconds; cpu in ms per chapter; peak resident memory in MB; gap: longest event-loop gap)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
