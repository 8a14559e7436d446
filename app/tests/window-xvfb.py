#!/usr/bin/env python3
"""kelvo in a window on a virtual display of its own (Xvfb), driven with
synthetic input (xdotool) and checked through the application's own
screenshots (F9): the log-in screen shows; after signing in against the
local account service the model shows in the views; a colour picked for the
model's material shows in the next screenshot; with nothing to do the window
stops drawing; the four views show four different pictures; while the file
dialog (zenity) is open the window still answers, and the model opened with
it shows in the views; quitting with the dialog open ends the dialog too.
Each opened model (the vase, a cube, the two-cylinder engine) is whole and
centred in the view at once; the views are labelled and no panel covers
them; backspaces faster than the frames all count; while a still renders
the window shows the greyed menu band and the job's progress, and its title
the executor's; KELVO.UIScale 1.5 draws the log-in screen half as big again.
The panels: the list's swatches show the materials' colours, a release
without a press picks nothing, the editor's rows are labelled, the model
takes a picked colour before OK, the band says where a screenshot went, and
another HDR environment chosen in the studio panel changes the views.

    window-xvfb.py <build folder> <source folder> [folder to keep the screenshots in]

Ends with 77 (skipped) when Xvfb, xdotool or zenity is missing."""

import json
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_png import read_png  # noqa: E402

BUILD, ROOT = (os.path.abspath(p) for p in sys.argv[1:3])
KEEP = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
KELVO = os.path.join(BUILD, "app", "kelvo")
SERVICE = os.path.join(BUILD, "tools", "account-service", "kelvo-account-service")
USERS = os.path.join(ROOT, "tools", "account-service", "demo-users.json")
MODEL = os.path.join(ROOT, "examples", "models", "Vase", "Vase.gltf")
WIDTH, HEIGHT = 1280, 720
# The views leave the menu band at the top and the panels' column at the right free.
BAND, COLUMN = 40, 320
ENGINE = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"


def view_centre(width=WIDTH, height=HEIGHT):
    return (width - COLUMN) // 2, BAND + (height - BAND) // 2
# Generous for a loaded machine and a sanitizer build; each wait stops the test instead of hanging it.
LIMIT = 240

if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "zenity")):
    print("window-xvfb: Xvfb, xdotool or zenity is not installed (scripts/install-deps installs them)")
    sys.exit(77)

WORK = tempfile.mkdtemp(prefix="kelvo-window.")
SAVED = os.path.join(WORK, "Saved")
SHOTS = os.path.join(SAVED, "Screenshots")
procs = []


def fail(message):
    log = os.path.join(WORK, "kelvo.log")
    if os.path.exists(log):
        sys.stderr.write(open(log, errors="replace").read()[-6000:])
    raise SystemExit("window-xvfb: " + message)


def wait_for(what, check, limit=LIMIT):
    deadline = time.time() + limit
    while time.time() < deadline:
        got = check()
        if got:
            return got
        for p in procs:
            if p.poll() is not None and p.args[0] == KELVO:
                fail(f"kelvo ended ({p.returncode}) while waiting for {what}")
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(proc)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            fail("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return ":" + number.decode().strip()


def start_account_service():
    tls = os.path.join(WORK, "tls")
    subprocess.run([os.path.join(ROOT, "tools", "account-service", "make-test-ca.sh"), tls],
                   check=True, stdout=subprocess.DEVNULL)
    log = open(os.path.join(WORK, "service.log"), "w+")
    proc = subprocess.Popen([SERVICE, "--cert", os.path.join(tls, "server.pem"), "--key",
                             os.path.join(tls, "server.key"), "--users", USERS, "--port", "0",
                             "--exit-with-stdin"], stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT)
    procs.append(proc)

    def listening():
        log.seek(0)
        m = re.search(r"^Listening on (https:\S+)$", log.read(), re.M)
        return m and m.group(1)
    return wait_for("the account service", listening, 30), os.path.join(tls, "ca.pem")


class Kelvo:
    def __init__(self, display, url, ca, saved=SAVED, commands="KELVO.Still.HRes 640, KELVO.Still.VRes 360",
                 name="kelvo"):
        self.env = dict(os.environ)
        for name in ("KELVO_INSTALLATION_SETTINGS", "KELVO_ACCOUNT_REQUEST_TIMEOUT", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.env.update({"DISPLAY": display, "KELVO_ACCOUNT_API_BASE_URL": url, "KELVO_HTTP_CA_FILE": ca,
                         "KELVO_SAVED_DIR": saved, "KELVO_PASS_PHRASE": "window-pass-phrase-of-31-chars!",
                         "KELVO_USER_CONFIG_DIR": os.path.join(WORK, "UserConfig"),
                         # SDL's own software path: no GL on a virtual display.
                         "SDL_VIDEODRIVER": "x11", "SDL_RENDER_DRIVER": "software"})
        suppressions = os.path.join(ROOT, "app", "tests", "lsan-window.supp")
        self.env["LSAN_OPTIONS"] = ":".join(filter(None, [self.env.get("LSAN_OPTIONS", ""),
                                                          "suppressions=" + suppressions]))
        self.log_path = os.path.join(WORK, name + ".log")
        self.shots_dir = os.path.join(saved, "Screenshots")
        self.proc = subprocess.Popen([KELVO, "-ModelFile=" + MODEL, "-CurrentScene=SceneHDR:HDR",
                                      "-CurrentHDR=SceneHDR:Studio",
                                      "-ExecCmds=" + commands], env=self.env, cwd=ROOT,
                                     stdin=subprocess.DEVNULL, stdout=open(self.log_path, "w"),
                                     stderr=subprocess.STDOUT)
        procs.append(self.proc)
        self.shots = 0

    def log(self):
        return open(self.log_path, errors="replace").read()

    def xdo(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, stdout=subprocess.PIPE,
                              timeout=60).stdout.decode().strip()

    def find_window(self):
        wait_for("the window choice in the log", lambda: "LogWindow: Display: Window:" in self.log(), LIMIT)
        self.window = self.xdo("search", "--sync", "--onlyvisible", "--name", "^KELVO$").split()[0]
        # No window manager: the keys go to the window under the pointer.
        self.xdo("mousemove", "--window", self.window, "5", "5")
        # No window manager gives the window the keyboard: the test does.
        self.xdo("windowfocus", "--sync", self.window)

    def click(self, x, y):
        self.xdo("mousemove", "--window", self.window, str(x), str(y))
        time.sleep(0.3)
        self.xdo("click", "1")
        time.sleep(0.5)

    def type(self, text):
        self.xdo("type", "--delay", "40", text)

    def key(self, *keys):
        self.xdo("key", "--delay", "80", *keys)

    def cpu_seconds(self):
        with open(f"/proc/{self.proc.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def wait_idle(self, what):
        """Waits for a second in which kelvo hardly runs: the frame loop
        sleeps once the views have all their samples and nothing else
        changes. CPU time, not wall time, so a loaded machine does not count."""
        used = []

        def quiet_second():
            before = self.cpu_seconds()
            time.sleep(1.0)
            used.append(self.cpu_seconds() - before)
            return used[-1] < 0.25
        wait_for(what, quiet_second, 120)
        return used[-1]

    def children(self, name):
        """Process ids of kelvo's own children called name."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    text = stat.read()
            except OSError:
                continue
            comm, rest = text[text.index("(") + 1:text.rindex(")")], text[text.rindex(")") + 2:].split()
            if comm == name and int(rest[1]) == self.proc.pid:
                found.append(int(entry))
        return found

    def dialog_windows(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Choose a Model File To Open"],
                              env=self.env, stdout=subprocess.PIPE, timeout=60).stdout.decode().split()

    def ask_for_model(self):
        """Open Model: zenity, a child of kelvo, shows its dialog."""
        self.click(45, 18)
        return wait_for("the file dialog", self.dialog_windows)[0]

    def open_model(self, path, size):
        """Open Model, then the file dialog: the path typed into it, Return.
        While the dialog is open the window still answers (a screenshot);
        returns that screenshot."""
        dialog = self.ask_for_model()
        self.xdo("windowfocus", "--sync", self.window)
        during = self.screenshot("10-dialog-open", size=size)
        if not self.dialog_windows() or not self.children("zenity"):
            fail("the file dialog closed while kelvo drew its window")
        self.xdo("windowfocus", "--sync", dialog)
        time.sleep(1.0)
        # A typed "/" opens the dialog's location field.
        self.type(path)
        time.sleep(1.0)
        self.key("Return")
        wait_for("the opened model's import", lambda: "Import Scene: " + path in self.log())
        self.xdo("mousemove", "--window", self.window, "5", "5")
        self.xdo("windowfocus", "--sync", self.window)
        return during

    def screenshot(self, name, settle=1.0, size=(WIDTH, HEIGHT), rest=False):
        """The application's own screenshot of the whole window (F9); with
        rest, once the views have all their samples."""
        if rest:
            self.wait_idle("the views to rest before " + name)
        time.sleep(settle)
        path = os.path.join(self.shots_dir, "ScreenShot%05d.png" % self.shots)
        self.key("F9")
        wait_for(path, lambda: os.path.exists(path), 60)
        wait_for("the screenshot to be logged", lambda: "Screenshot saved as " + path in self.log(), 30)
        self.shots += 1
        if KEEP:
            os.makedirs(KEEP, exist_ok=True)
            shutil.copy(path, os.path.join(KEEP, name + ".png"))
        width, height, channels, rows = read_png(path)
        if (width, height) != size:
            fail(f"{name}: the screenshot is {width}x{height}, the window {size[0]}x{size[1]}")
        return Picture(rows, channels)


class Picture:
    def __init__(self, rows, channels):
        self.rows, self.channels = rows, channels

    def pixel(self, x, y):
        c = self.channels
        return tuple(self.rows[y][x * c:x * c + 3])

    def region(self, x0, y0, x1, y1, step=2):
        return [self.pixel(x, y) for y in range(y0, y1, step) for x in range(x0, x1, step)]

    def mean(self, x0, y0, x1, y1):
        px = self.region(x0, y0, x1, y1)
        return tuple(sum(p[i] for p in px) / len(px) for i in range(3))

    def cells(self, x0, y0, x1, y1, across=16, down=9):
        """Mean colours of a grid of cells over the rectangle."""
        w, h = (x1 - x0) // across, (y1 - y0) // down
        return [self.mean(x0 + i * w, y0 + j * h, x0 + (i + 1) * w, y0 + (j + 1) * h)
                for j in range(down) for i in range(across)]

    def find_run(self, colour, x0, y0, x1, y1, length, tolerance=3):
        """The middle of the first horizontal run of `length` pixels of `colour`."""
        for y in range(y0, y1):
            run = 0
            for x in range(x0, x1):
                if all(abs(a - b) <= tolerance for a, b in zip(self.pixel(x, y), colour)):
                    run += 1
                    if run == length:
                        return x - length // 2, y
                else:
                    run = 0
        return None


def only_foreign_leaks(log):
    """Whether the run failed only on LeakSanitizer reports whose allocations
    never pass through KELVO's code: what the X11 libraries that SDL opens
    and closes itself keep, which LSan cannot name once they are closed."""
    if "ERROR: LeakSanitizer" not in log or "ERROR: AddressSanitizer" in log or "runtime error" in log:
        return False
    blocks = re.split(r"\n(?=(?:Direct|Indirect) leak of)", log.split("ERROR: LeakSanitizer", 1)[1])
    ours = re.compile(r"/app/kelvo\b|\bkelvo::|\b[AUF][A-Z]\w*::|" + re.escape(ROOT))
    return all(not ours.search(block.split("SUMMARY:")[0]) for block in blocks[1:])


# The boxes, sliders and check boxes of the panels.
FRAME = (30, 48, 77)


def difference(a, b):
    """Mean difference per cell and channel of two grids of cell colours."""
    return sum(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q)) / (3 * len(a))


CUBE = """# a cube, 1 m on each side
v -50 -50 0
v 50 -50 0
v 50 50 0
v -50 50 0
v -50 -50 100
v 50 -50 100
v 50 50 100
v -50 50 100
f 1 3 2
f 1 4 3
f 5 6 7
f 5 7 8
f 1 2 6
f 1 6 5
f 2 3 7
f 2 7 6
f 3 4 8
f 3 8 7
f 4 1 5
f 4 5 8
"""


def bright_pixels(pixels):
    return sum(1 for p in pixels if min(p) > 200)


def model_box(picture, x0, y0, x1, y1):
    """The box around the pixels of the view that differ from the backdrop
    around them: the grey ground and the light sky, both of low saturation
    and changing smoothly; None when there are none."""
    found = None
    for y in range(y0 + 2, y1 - 2, 2):
        for x in range(x0 + 2, x1 - 2, 2):
            if x < x0 + 130 and y < y0 + 32:
                continue  # the view's label
            p = picture.pixel(x, y)
            left, right = picture.pixel(x - 2, y), picture.pixel(x + 2, y)
            up, down = picture.pixel(x, y - 2), picture.pixel(x, y + 2)
            edge = max(sum(abs(a - b) for a, b in zip(p, q)) for q in (left, right, up, down))
            if max(p) - min(p) > 40 or edge > 60:
                found = (min(found[0], x), min(found[1], y), max(found[2], x), max(found[3], y)) if found \
                    else (x, y, x, y)
    return found


def check_framed_on_open(app, name, size):
    """Right after it opened, the model is whole in the free view, large,
    and in its middle."""
    width, height = size
    x1, y1 = width - COLUMN, height
    picture = app.screenshot(name, rest=True, size=size)
    box = model_box(picture, 0, BAND, x1, y1)
    if not box:
        fail(f"{name}: no model in the view right after it opened")
    bx0, by0, bx1, by1 = box
    margin = 6
    if bx0 <= margin or by0 <= BAND + margin or bx1 >= x1 - margin or by1 >= y1 - margin:
        fail(f"{name}: the model is cut off at the view's edge (box {box})")
    if bx1 - bx0 < 0.3 * x1 and by1 - by0 < 0.3 * (y1 - BAND):
        fail(f"{name}: the model is small in the view (box {box})")
    cx, cy = (bx0 + bx1) / 2, (by0 + by1) / 2
    vx, vy = view_centre(width, height)
    if abs(cx - vx) > 0.12 * x1 or abs(cy - vy) > 0.12 * (y1 - BAND):
        fail(f"{name}: the model is off the view's middle (box {box}, middle {vx}, {vy})")
    return picture


def check_view_labels(picture, corners):
    """Each view carries its label on a dark plate at its top left corner,
    none of them under a panel."""
    for i, (x, y) in enumerate(corners):
        plate = picture.region(x + 8, y + 8, x + 60, y + 22, 1)
        text = sum(1 for p in plate if min(p) > 180)
        dark = sum(1 for p in plate if max(p) < 130)
        if text < 15 or dark < 100:
            fail(f"view {i + 1} has no label at its corner ({text} light and {dark} dark pixels)")
    # No panel over the views: left of the column the views show, right of it the panel.
    width = len(picture.rows[0]) // picture.channels
    for y in range(BAND + 20, BAND + 200, 10):
        if max(picture.pixel(width - COLUMN - 4, y)) < 25 and min(picture.pixel(width - COLUMN - 4, y)) < 25:
            fail("a panel covers the views' right edge")


def text_width(picture):
    """How far the white text of the middle of the window spreads across."""
    xs = [x for y in range(HEIGHT // 2 - 150, HEIGHT // 2 + 150, 3) for x in range(0, WIDTH, 2)
          if min(picture.pixel(x, y)) > 200]
    return max(xs) - min(xs) if xs else 0


def check_ui_scale(display, url, ca, width_at_one):
    """KELVO.UIScale 1.5 draws the log-in screen half as big again."""
    scaled = Kelvo(display, url, ca, saved=os.path.join(WORK, "SavedScaled"), commands="KELVO.UIScale 1.5",
                   name="kelvo-scaled")
    scaled.find_window()
    picture = scaled.screenshot("16-log-in-scaled")
    width = text_width(picture)
    if not 1.3 * width_at_one <= width <= 1.7 * width_at_one:
        fail(f"at KELVO.UIScale 1.5 the log-in screen is {width} px across, at 1 it was {width_at_one}")
    scaled.proc.terminate()
    scaled.proc.wait(timeout=120)
    procs.remove(scaled.proc)


def check_fast_backspaces(app):
    """Ten characters too many, then ten backspaces 20 ms apart, faster than
    the frames: the sign-in that follows works only when none was lost."""
    app.type("qwertyuiop")
    time.sleep(0.5)
    app.xdo("key", "--delay", "20", *(["BackSpace"] * 10))
    time.sleep(1.0)


def check_render_progress_title(app):
    """While a job renders the window's title shows the job count and its
    share done; afterwards it is the window's own title again."""
    seen, deadline, during = set(), time.time() + LIMIT, None
    while time.time() < deadline:
        title = subprocess.run(["xdotool", "getwindowname", app.window], env=app.env, stdout=subprocess.PIPE,
                               timeout=30).stdout.decode().strip()
        seen.add(title)
        if title.startswith("Movie Pipeline") and during is None:
            # The window while the still renders: the menu band, and the preview with the job's progress.
            during = app.screenshot("9-rendering", settle=0, size=(960, 540))
            # Greyed while the job renders: its text is lit, not white.
            if sum(1 for p in during.region(0, 0, 400, BAND, 1) if min(p) > 110) < 50:
                fail("the menu band is gone while the still renders")
            if bright_pixels(during.region(10, 90, 330, 190, 1)) < 60:
                fail("no render progress on screen while the still renders")
            continue
        if title == "KELVO" and any(t.startswith("Movie Pipeline") for t in seen):
            break
        if "finished successfully" in app.log() and title == "KELVO":
            break
        time.sleep(0.005)
    progress = sorted(t for t in seen if t.startswith("Movie Pipeline - [1/1] Jobs ("))
    if not progress:
        fail(f"no render progress in the window title while the still rendered (titles seen: {sorted(seen)})")
    wait_for("the title back after the render", lambda: subprocess.run(
        ["xdotool", "getwindowname", app.window], env=app.env, stdout=subprocess.PIPE,
        timeout=30).stdout.decode().strip() == "KELVO", 60)
    print("window-xvfb: titles while rendering: " + ", ".join(progress))


def check_engine_framed(app):
    """The engine of many parts, opened with the dialog, comes in whole."""
    if not os.path.exists(ENGINE):
        print("window-xvfb: assimp-testmodels is not installed; the engine's framing is not checked")
        return
    app.open_model(ENGINE, (960, 540))
    check_framed_on_open(app, "11-engine-opened", (960, 540))


# ---- the panels: labelled editor rows, coloured list swatches, the picker's
# preview, what the band says, a pick only on a click.

def band_says_something(picture, what):
    """The band's status, right of its buttons, holds text."""
    if bright_pixels(picture.region(680, 8, picture_width(picture), 32, 1)) < 25:
        fail(f"the menu band says nothing after {what}")


def picture_width(picture):
    return len(picture.rows[0]) // picture.channels


def list_swatches_coloured(picture):
    """The vase's brass shows in its colour in the material list, not as a white square."""
    panel = picture.region(WIDTH - COLUMN, 50, WIDTH, 160, 1)
    if sum(1 for p in panel if p[0] > 120 and p[2] < p[0] - 40) < 150:
        fail("the material list's swatch of the untextured brass is not in its colour")


def release_alone_picks_nothing(app):
    """A button released over the vase without a press there opens no editor:
    the panels' column looks as it did."""
    app.xdo("mousemove", "--window", app.window, str(WIDTH // 2), str(HEIGHT // 2))
    time.sleep(0.3)
    before = app.screenshot("3a-before-release", rest=True)
    app.xdo("mouseup", "1")
    time.sleep(0.5)
    shot = app.screenshot("3b-release-only", rest=True)
    column = (WIDTH - COLUMN, BAND, WIDTH, HEIGHT)
    change = difference(before.cells(*column), shot.cells(*column))
    if change > 3:
        fail(f"a release without a press opened the editor (the panels changed by {change:.1f})")


def editor_rows_labelled(picture, swatch):
    """The colour row names its parameter left of its swatch; the material's name heads the editor."""
    x, y = swatch
    if bright_pixels(picture.region(x - 140, y - 6, x - 30, y + 6, 1)) < 15:
        fail("the base colour row of the editor has no label")
    if bright_pixels(picture.region(x - 140, 55, x + 100, y - 30, 1)) < 15:
        fail("the editor shows no material name at its top")


def picker_previews(app, swatch):
    """With the picker still open (it covers the model) the material already
    has the colour typed into it: the editor's swatch, which shows what the
    material holds, is blue."""
    shot = app.screenshot("5b-picker-preview")
    title = shot.mean(WIDTH // 2 - 120, HEIGHT // 2 - 150, WIDTH // 2 + 120, HEIGHT // 2 - 142)
    if not title[2] > title[0] + 40:
        fail(f"the picker closed before OK (its title bar {title})")
    # The rows may have moved down a little: a reset-all shows beside the name.
    x, y = swatch
    blue = sum(1 for p in shot.region(x - 20, y - 4, x + 20, y + 20, 1) if p[2] > p[0] + 60 and p[2] > p[1] + 40)
    if blue < 200:
        fail(f"the material does not take the picked colour before OK ({blue} blue pixels at the swatch)")



def studio_hdr_changes_view(app, size):
    """The studio panel (the band's last button) lists the HDR environments
    first; choosing another one changes what the views show. Returns the
    views in the new environment."""
    width, height = size
    app.click(637, 18)
    shot = app.screenshot("16-studio", size=size)
    left = next((x for x in range(width // 2, width) if max(shot.pixel(x, 70)) < 40), None)
    if left is None:
        fail("no studio panel at the right")
    # The buttons' tops down the panel's left side, inside the buttons, left of their text.
    column, tops, inside = left + 25, [], False
    for y in range(50, height - 10):
        p = shot.pixel(column, y)
        button = p[2] > p[0] + 25 and p[2] > 60
        if button and not inside:
            tops.append(y)
        inside = button
    if len(tops) < 2:
        fail(f"the studio panel offers fewer than two HDR environments ({len(tops)} buttons)")
    views = (0, 40, left - 5, height)
    for top in tops[:2]:
        app.click(column + 20, top + 7)
        after = app.screenshot("17-other-hdr", rest=True, size=size)
        if difference(shot.cells(*views), after.cells(*views)) > 10:
            return after
    fail("choosing another HDR environment did not change the views")


def main():
    display = start_xvfb()
    url, ca = start_account_service()
    app = Kelvo(display, url, ca)
    app.find_window()

    # The log-in screen: a panel with text in the middle of the window.
    login = app.screenshot("1-log-in")
    login_width = text_width(login)
    middle = login.region(WIDTH // 2 - 150, HEIGHT // 2 - 100, WIDTH // 2 + 150, HEIGHT // 2 + 100, 1)
    corner = login.region(0, HEIGHT - 100, 300, HEIGHT, 1)
    if bright_pixels(middle) < 200:
        fail("the log-in screen does not show in the middle of the window")
    if bright_pixels(corner) > 0:
        fail("something other than the log-in screen shows")

    # The e-mail box has the keys; Tab goes on to the password, Enter signs in.
    # A pause after each change of box: the box takes the keys from the frame after.
    app.type("demo@example.test")
    check_fast_backspaces(app)
    time.sleep(0.5)
    app.key("Tab")
    time.sleep(1.0)
    app.type("demo")
    time.sleep(0.5)
    app.key("Return")
    app.screenshot("2-typed")
    wait_for("the sign-in", lambda: "Import Scene:" in app.log())
    if "demo" in re.sub(r"demo@example\.test|local-demo", "", app.log()):
        fail("the password shows in the log")

    # The vase is whole and in the middle of the view as soon as it opens.
    check_framed_on_open(app, "3-signed-in", (WIDTH, HEIGHT))
    # The wheel takes the camera back a little: the model stays in the middle.
    cx, cy = view_centre()
    app.xdo("mousemove", "--window", app.window, str(cx), str(cy))
    time.sleep(1.0)
    for _ in range(2):
        app.xdo("click", "5")
    signed_in = app.screenshot("3-zoomed-out", rest=True)
    centre = signed_in.mean(cx - 20, cy - 20, cx + 20, cy + 20)
    edge = signed_in.mean(40, cy - 20, 80, cy + 20)
    if sum(abs(a - b) for a, b in zip(centre, edge)) < 30:
        fail(f"no model in the middle of the views (centre {centre}, side {edge})")
    if bright_pixels(signed_in.region(0, 0, 400, 40, 1)) < 50:
        fail("no menu band at the top")
    list_swatches_coloured(signed_in)
    release_alone_picks_nothing(app)

    # A click on the vase's body opens its material in the editor; its colour
    # button opens the picker, whose first field is red, then green, then blue.
    app.click(cx, cy)
    editor = app.screenshot("4-material-picked")
    # The glaze's colour is white; only a colour button is a run of pure white that long.
    swatch = editor.find_run((255, 255, 255), WIDTH - COLUMN, 50, WIDTH, HEIGHT, 34, tolerance=0)
    if not swatch:
        fail("no colour button of the picked material in the editor")
    editor_rows_labelled(editor, swatch)
    band_says_something(editor, "a screenshot")
    app.click(*swatch)
    app.screenshot("5-picker")
    for value in ("40", "60", "255"):
        app.key("Tab")
        time.sleep(0.8)
        app.key("ctrl+a")
        app.type(value)
        time.sleep(0.5)
    picker_previews(app, swatch)
    # Enter ends the field, the next one is OK.
    app.key("Return")
    time.sleep(0.5)
    app.key("Return")
    recoloured = app.screenshot("6-recoloured", rest=True)
    after = recoloured.mean(cx - 20, cy - 20, cx + 20, cy + 20)
    if not (after[2] > after[0] + 20 and after[2] > centre[2] - 40 and after[0] < centre[0] - 20):
        fail(f"the model did not turn blue (before {centre}, after {after})")
    # Nothing to do: the frame loop sleeps.
    used = app.wait_idle("the window to stop drawing once the views rest")
    print(f"window-xvfb: at rest kelvo used {used:.2f} s of processor time in a second")

    # Four views: the first player's (with the model) at the top left, the
    # band still over them, and no other player's screens.
    app.click(305, 18)
    four = app.screenshot("7-four-views", rest=True)
    band, half_w, half_h = BAND, (WIDTH - COLUMN) // 2, (HEIGHT - BAND) // 2
    top_left = four.mean(half_w // 2 - 15, band + half_h // 2 - 15, half_w // 2 + 15, band + half_h // 2 + 15)
    if sum(abs(a - b) for a, b in zip(top_left, after)) > 80:
        fail(f"the first view does not show the model at the top left ({top_left})")
    # A screen's dark panel would sit in the middle, where the views meet.
    middle = four.region(half_w - 100, band + half_h - 60, half_w + 100, band + half_h + 60, 1)
    if sum(1 for p in middle if max(p) < 40) > 2000:
        fail("another player's screen shows over the views")
    check_view_labels(four, [(0, band), (half_w, band), (0, band + half_h), (half_w, band + half_h)])
    # The other three views show the fixed front, side and top views: four different pictures.
    quads = [four.cells(x, y, x + half_w, y + half_h) for y in (band, band + half_h) for x in (0, half_w)]
    for i in range(4):
        for j in range(i + 1, 4):
            # The round vase looks much the same from the front and from the side.
            if (i, j) == (1, 2):
                continue
            if difference(quads[i], quads[j]) < 10:
                fail(f"views {i + 1} and {j + 1} of the four show the same picture")
    app.click(226, 18)

    # The views follow the window's size.
    app.xdo("windowsize", app.window, "960", "540")
    smaller = app.screenshot("8-resized", rest=True, size=(960, 540))
    sx, sy = view_centre(960, 540)
    small_centre = smaller.mean(sx - 15, sy - 15, sx + 15, sy + 15)
    if sum(1 for p in smaller.region(sx - 100, sy - 70, sx + 100, sy + 70, 1) if max(p) < 40) > 2000:
        fail("a screen of a player gone with the four views still shows")
    if sum(abs(a - b) for a, b in zip(small_centre, after)) > 60:
        fail(f"the resized views do not show the model in the middle ({small_centre}, before {after})")
    # "Render Still" renders the current view into the saved folder's renders;
    # the window title tells the job's progress meanwhile.
    # Clicked without the usual pause after it: the title is watched from the click on.
    app.xdo("mousemove", "--window", app.window, "140", "18")
    time.sleep(0.3)
    app.xdo("click", "1")
    check_render_progress_title(app)
    renders = os.path.join(SAVED, "Renders")
    still = wait_for("the still", lambda: os.path.isdir(renders) and [f for f in os.listdir(renders)
                                                                      if f.endswith(".png")])
    still_path = os.path.join(renders, still[0])
    wait_for("the render to end", lambda: "Rendered " + still_path in app.log() or
             "finished successfully" in app.log())
    subprocess.run([sys.executable, os.path.join(ROOT, "app", "tests", "check_png.py"), still_path, "640", "360"],
                   check=True)
    if KEEP:
        shutil.copy(still_path, os.path.join(KEEP, "9-still.png"))
    # The views look as they did before the still: the same environment, the
    # same scene (the band's text and the panel at the right are left out).
    after_still = app.screenshot("9-after-still", rest=True, size=(960, 540))
    views = (0, BAND, 960 - COLUMN, 540)
    change = difference(smaller.cells(*views), after_still.cells(*views))
    if change > 8:
        fail(f"the views changed with the still (change {change:.1f})")

    # "Open Model" asks with the file dialog; the window draws on while it is
    # open (the vase in the middle of the views), and the model chosen there
    # replaces the vase.
    cube = os.path.join(WORK, "Cube.obj")
    with open(cube, "w") as f:
        f.write(CUBE)
    during = app.open_model(cube, (960, 540))
    centre, edge = during.mean(sx - 15, sy - 15, sx + 15, sy + 15), during.mean(20, sy - 20, 50, sy + 20)
    if sum(abs(a - b) for a, b in zip(centre, edge)) < 30:
        fail(f"the views did not show while the file dialog was open (centre {centre}, side {edge})")
    opened = check_framed_on_open(app, "11-opened", (960, 540))
    change = difference(during.cells(sx - 150, sy - 150, sx + 150, sy + 150),
                        opened.cells(sx - 150, sy - 150, sx + 150, sy + 150))
    if change < 10:
        fail(f"the opened model does not show in the views (change {change:.1f})")

    # The settings panels beside the views. A box's value is typed after a
    # ctrl+click on it; the boxes and sliders are found by their colour, the
    # top row of each (the next one starts 23 pixels further down).
    def type_into(box, value):
        app.xdo("mousemove", "--window", app.window, str(box[0]), str(box[1]))
        time.sleep(0.3)
        app.xdo("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        time.sleep(0.8)
        app.key("ctrl+a")
        app.type(value)
        time.sleep(0.5)
        app.key("Return")

    # The transform panel: 45 degrees of yaw turn the cube.
    app.click(566, 18)
    panel = app.screenshot("12-transform", size=(960, 540))
    pitch = panel.find_run(FRAME, 960 - COLUMN, 45, 960, 300, 100, tolerance=8)
    yaw = pitch and panel.find_run(FRAME, 960 - COLUMN, pitch[1] + 20, 960, 300, 100, tolerance=8)
    if not yaw:
        fail("no rotation boxes in the transform panel")
    type_into(yaw, "45")
    turned = app.screenshot("13-turned", rest=True, size=(960, 540))
    if difference(opened.cells(sx - 150, sy - 120, sx + 150, sy + 180),
                  turned.cells(sx - 150, sy - 120, sx + 150, sy + 180)) < 5:
        fail("the model did not turn")
    # The views as they are now, in the environment chosen there.
    turned = studio_hdr_changes_view(app, (960, 540))

    # The post-process panel: effects on, then more exposure brightens the views.
    app.click(476, 18)
    panel = app.screenshot("14-post-process", size=(960, 540))
    effects = panel.find_run(FRAME, 960 - COLUMN, 45, 960, 300, 15, tolerance=8)
    bloom = effects and panel.find_run(FRAME, 960 - COLUMN, effects[1] + 20, 960, 400, 140, tolerance=8)
    exposure = bloom and panel.find_run(FRAME, 960 - COLUMN, bloom[1] + 20, 960, 400, 140, tolerance=8)
    if not exposure:
        fail("no effects box or exposure slider in the post-process panel")
    app.click(effects[0] - 5, effects[1])
    type_into(exposure, "2")
    brighter = app.screenshot("15-exposure", rest=True, size=(960, 540))
    lit, was = brighter.mean(40, 300, 300, 500), turned.mean(40, 300, 300, 500)
    if sum(lit) < sum(was) + 30:
        fail(f"more exposure did not brighten the views (before {was}, after {lit})")
    check_engine_framed(app)
    # SDL turns SIGTERM into a request to quit, as closing the window does:
    # the run ends cleanly with 0 (and the sanitizers' leak check passes),
    # and a file dialog still open ends with it.
    app.ask_for_model()
    zenity = wait_for("zenity as kelvo's child", lambda: app.children("zenity"))
    app.proc.terminate()
    code = app.proc.wait(timeout=120)
    procs.remove(app.proc)
    if code != 0 and not only_foreign_leaks(app.log()):
        fail(f"kelvo ended with {code} when asked to quit")
    if any(os.path.exists(f"/proc/{pid}") for pid in zenity):
        fail("the file dialog outlived kelvo")
    # What the window saved to the account (which keeps it as sent) must let
    # the next sign-in find the user's content packs again.
    demo = json.load(open(USERS))["users"][0]
    request = urllib.request.Request(url + "auth/me", data=b"{}", headers={
        "Content-Type": "application/json", "Authorization": "Bearer " + demo["token"]})
    with urllib.request.urlopen(request, context=ssl.create_default_context(cafile=ca), timeout=30) as reply:
        stored = json.loads(reply.read())["usrSettings"]
    for key in ("uid", "Company"):
        if stored.get(key) != demo["profile"]["usrSettings"][key]:
            fail(f"the profile the window saved has {key} {stored.get(key)!r}")
    check_ui_scale(display, url, ca, login_width)
    print("window-xvfb: log-in, sign-in, colour change, idle, four views, resize, a still, a window drawn while "
          "the file dialog is open, an opened model, a turn, more exposure and a dialog ended with kelvo seen")


try:
    main()
finally:
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
    shutil.rmtree(WORK, ignore_errors=True)
