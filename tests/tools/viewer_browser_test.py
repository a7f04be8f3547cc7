#!/usr/bin/python3
"""The viewer page that vx-animate --html writes, in headless Chromium.

The demo character speaks a sentence that espeak-ng says after half a second
of silence. The test checks that data.js holds exactly what animation.csv
holds, then loads the page from file:// and
  - seeks to a silent frame and to the frame where the jaw opens most, takes
    screenshots of the mouth and finds the opening (and the mouth as a whole)
    taller at the vowel than in the silence;
  - reads the jaw's value at the cursor from the channel panel;
  - scrubs by pressing on the timeline;
  - plays, and finds the face following the audio's clock, and playback
    stopping at the end;
  - finds no error in the browser's console;
and that a page without audio.wav (or without data.js) says so on the page
instead of failing, and plays the face on its own clock.

Exits 77 (reported as skipped) when Chromium, its driver or Selenium is not
installed; scripts/install-deps installs them. The page and the screenshots
are left in <build>/tests/viewer-browser/ for a person to look at.
"""
import base64
import csv
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SENTENCE = "Pa. Ah, papa. Ah."
DEADLINE_S = 50.0  # ctest stops the test at 60 s
STARTED = time.monotonic()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def remaining():
    return max(1.0, DEADLINE_S - (time.monotonic() - STARTED))


def skip_reason():
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium is not installed"
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            return f"{program} is not installed"
    return None


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=remaining())
    check(result.returncode == 0, f"{' '.join(command)} exited {result.returncode}: {result.stderr.strip()}")


# ---- the animation ------------------------------------------------------

def animate(binary, folder):
    for needed in ("bin/vx-animate", "bin/viewer/index.html", "characters/demo_voice.zip",
                   "characters/demo_face.zip"):
        check(os.path.exists(os.path.join(binary, needed)), f"{needed} is not built in {binary}")
    spoken = os.path.join(folder, "spoken.wav")
    speech = os.path.join(folder, "speech.wav")
    run(["espeak-ng", "-w", spoken, SENTENCE])
    run(["sox", spoken, "-r", "16000", "-b", "16", speech, "pad", "0.5", "0.3"])
    page = os.path.join(folder, "page")
    run([os.path.join(binary, "bin/vx-animate"),
         "--character", os.path.join(binary, "characters/demo_voice.zip"),
         "--character", os.path.join(binary, "characters/demo_face.zip"),
         "--wav", speech, "--out", page, "--html"])
    return page


def read_csv(page):
    with open(os.path.join(page, "animation.csv"), newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], [[float(v) for v in row] for row in rows[1:]]


def read_data(page):
    text = open(os.path.join(page, "data.js"), encoding="utf-8").read()
    prefix = "window.VX_ANIMATION = "
    at = text.find(prefix)
    check(at >= 0 and text.rstrip().endswith(";"), "data.js does not set window.VX_ANIMATION")
    return json.loads(text[at + len(prefix):text.rstrip().rindex(";")])


def check_data(header, rows, data):
    check(data["channels"] == header[1:], "data.js names other channels than animation.csv")
    check(len(data["times_ms"]) == len(rows), "data.js has another number of frames than animation.csv")
    for f, row in enumerate(rows):
        check(math.isclose(data["times_ms"][f], row[0], rel_tol=1e-9, abs_tol=1e-9), f"frame {f}: another time")
        for k in range(1, len(row)):
            value = data["values"][k - 1][f]
            check(value is not None and math.isclose(value, row[k], rel_tol=1e-6, abs_tol=1e-6),
                  f"frame {f}, {header[k]}: data.js has {value}, animation.csv {row[k]}")
    audio = data["audio"]
    check(audio["file"] == "audio.wav" and audio["sample_rate"] > 0, "data.js does not describe audio.wav")
    expected = math.ceil(audio["duration_s"] * audio["peaks_per_second"] - 1e-9)
    check(abs(len(audio["peaks"]) - expected) <= 1, "data.js has not one audio peak per bucket")
    check(max(audio["peaks"]) > 0.05, "the waveform in data.js is silent")


# ---- pictures -----------------------------------------------------------

def decode_png(data):
    """Rows of (r, g, b) tuples of an 8-bit RGB or RGBA PNG."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    check(depth == 8 and colour in (2, 6) and interlace == 0, "the screenshot is not an 8-bit RGB(A) PNG")
    step = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * step
    previous = bytearray(stride)
    pixels = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return pixels


def vertical_span(pixels, is_part):
    """Rows from the first to the last that hold a pixel of the part, in the
    middle third of the picture's width (where the mouth opens most)."""
    width = len(pixels[0])
    rows = [y for y, row in enumerate(pixels) if any(is_part(p) for p in row[width // 3:2 * width // 3])]
    return rows[-1] - rows[0] + 1 if rows else 0


def is_opening(pixel):  # the dark inside of the mouth
    return sum(pixel) < 150


def is_mouth(pixel):  # anything that is not skin: lips, teeth, tongue, opening
    skin = (0xF0, 0xC6, 0xA4)
    return sum(abs(a - b) for a, b in zip(pixel, skin)) > 60


# ---- the browser --------------------------------------------------------

def start_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,1000", "--force-device-scale-factor=1",
                     "--autoplay-policy=no-user-gesture-required", "--mute-audio",
                     "--no-first-run", "--disable-extensions"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(remaining())
    driver.set_script_timeout(10)
    return driver


def open_page(driver, page):
    driver.get("file://" + os.path.join(os.path.abspath(page), "index.html"))
    until = time.monotonic() + min(15.0, remaining())
    while time.monotonic() < until:
        if driver.execute_script("return !!(window.viewer && window.viewer.ready)"):
            return
        time.sleep(0.05)
    notice = driver.execute_script("return document.getElementById('notice').textContent")
    raise Failure(f"the page did not become ready; it says: {notice!r}")


def mouth_picture(driver, name, shots):
    """The mouth region of the face, as a screenshot."""
    region = driver.execute_script("""
        const box = document.getElementById('face').getBoundingClientRect();
        const mouth = window.viewer.mouthRegion();
        return {x: box.left + mouth.x, y: box.top + mouth.y, width: mouth.width, height: mouth.height};""")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot",
                                  {"format": "png", "clip": dict(region, scale=1), "captureBeyondViewport": True})
    data = base64.b64decode(shot["data"])
    with open(os.path.join(shots, f"mouth_{name}.png"), "wb") as f:
        f.write(data)
    driver.save_screenshot(os.path.join(shots, f"page_{name}.png"))
    return decode_png(data)


def console_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def check_page(driver, page, header, rows, shots):
    open_page(driver, page)
    jaw = header.index("blendshapes.jaw_open")
    times = [row[0] / 1000.0 for row in rows]
    # Silence: a frame in the half second before the speech; the vowel: the
    # frame where the jaw opens most.
    silent = max((f for f in range(len(rows)) if times[f] < 0.35), key=lambda f: -rows[f][jaw])
    vowel = max(range(len(rows)), key=lambda f: rows[f][jaw])
    check(rows[vowel][jaw] - rows[silent][jaw] > 0.2,
          f"the demo character's jaw hardly opens (jaw_open {rows[silent][jaw]:.3f} to {rows[vowel][jaw]:.3f})")

    measured = {}
    for name, frame in (("silent", silent), ("vowel", vowel)):
        driver.execute_script("window.viewer.seek(arguments[0])", times[frame])
        check(driver.execute_script("return window.viewer.frame()") == frame, f"seeking did not show frame {frame}")
        shown = driver.execute_script(
            "return document.querySelector('td.value[data-channel=\"blendshapes.jaw_open\"]').textContent")
        check(abs(float(shown) - rows[frame][jaw]) <= 0.0005 + 1e-9,
              f"the panel shows jaw_open {shown} at frame {frame}, animation.csv {rows[frame][jaw]:.4f}")
        pixels = mouth_picture(driver, name, shots)
        measured[name] = (vertical_span(pixels, is_opening), vertical_span(pixels, is_mouth))
    (silent_opening, silent_mouth), (vowel_opening, vowel_mouth) = measured["silent"], measured["vowel"]
    print(f"mouth opening {silent_opening} px silent, {vowel_opening} px at the vowel; "
          f"whole mouth {silent_mouth} px and {vowel_mouth} px")
    check(silent_opening <= 2, f"the mouth is open ({silent_opening} px) in the silence")
    check(vowel_opening >= silent_opening + 8, "the mouth does not open at the vowel")
    check(vowel_mouth >= silent_mouth + 8, "the mouth is not taller at the vowel")

    # Scrubbing: a press at 25 % of the timeline shows the frame at 25 % of
    # the duration.
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    timeline = driver.find_element(By.ID, "timeline")
    total = driver.execute_script("return window.viewer.duration()")
    width = timeline.size["width"]
    ActionChains(driver).move_to_element_with_offset(timeline, int(-width / 2 + width / 4), 0).click().perform()
    scrubbed = driver.execute_script("return window.viewer.time()")
    check(abs(scrubbed - total / 4) <= total / width * 2 + 1e-3,
          f"pressing at a quarter of the timeline shows {scrubbed:.3f} s of {total:.3f} s")

    # Playing: the audio runs, and each frame the page draws shows the pose
    # at the audio's time.
    driver.execute_script("window.viewer.seek(0); window.viewer.play()")
    until = time.monotonic() + min(5.0, remaining())
    while time.monotonic() < until and driver.execute_script("return window.viewer.audioTime()") < 0.3:
        time.sleep(0.05)
    state = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        // The page's own frame callback runs before this one in the same frame.
        window.requestAnimationFrame(() => window.requestAnimationFrame(() => done({
            playing: window.viewer.playing(), audio: window.viewer.audioTime(), shown: window.viewer.time(),
            notice: document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent})));""")
    driver.execute_script("window.viewer.pause()")
    check(state["notice"] == "", f"the page says: {state['notice']}")
    check(state["playing"] and state["audio"] >= 0.3, f"the audio does not play: {state}")
    check(abs(state["shown"] - state["audio"]) < 0.05, f"the face is not where the audio is: {state}")

    # Playing to the end stops there, ready to play again.
    driver.execute_script("window.viewer.seek(arguments[0]); window.viewer.play()", max(0.0, total - 0.3))
    until = time.monotonic() + min(5.0, remaining())
    while time.monotonic() < until and driver.execute_script("return window.viewer.playing()"):
        time.sleep(0.05)
    end = driver.execute_script(
        "return {playing: window.viewer.playing(), shown: window.viewer.time(), "
        "button: document.getElementById('play').textContent}")
    check(not end["playing"] and end["button"] == "Play", f"playback does not stop at the end: {end}")
    check(abs(end["shown"] - total) < 0.05, f"playback stopped at {end['shown']:.3f} s of {total:.3f} s")

    errors = console_errors(driver)
    check(not errors, "the browser's console has errors: " + "; ".join(errors))


def check_missing_audio(driver, page, scratch):
    """Without audio.wav the page says so and plays the face on its own clock
    to the end."""
    silent = os.path.join(scratch, "without-audio")
    shutil.copytree(page, silent)
    os.remove(os.path.join(silent, "audio.wav"))
    open_page(driver, silent)
    until = time.monotonic() + min(5.0, remaining())
    notice = ""
    while time.monotonic() < until and "audio could not be played" not in notice:
        notice = driver.execute_script("const n = document.getElementById('notice'); return n.hidden ? '' : n.textContent")
        time.sleep(0.05)
    check("audio could not be played" in notice, f"a page without audio.wav says {notice!r}")
    total = driver.execute_script("return window.viewer.duration()")
    driver.execute_script("window.viewer.seek(arguments[0]); window.viewer.play()", max(0.0, total - 0.3))
    until = time.monotonic() + min(5.0, remaining())
    while time.monotonic() < until and driver.execute_script("return window.viewer.playing()"):
        time.sleep(0.05)
    shown = driver.execute_script("return window.viewer.time()")
    check(abs(shown - total) < 1e-6, f"without audio, playback stopped at {shown:.3f} s of {total:.3f} s")
    thrown = [e for e in console_errors(driver) if "Uncaught" in e]
    check(not thrown, "a page without audio.wav throws: " + "; ".join(thrown))


def check_missing_data(driver, page, scratch):
    broken = os.path.join(scratch, "without-data")
    shutil.copytree(page, broken)
    os.remove(os.path.join(broken, "data.js"))
    driver.get("file://" + os.path.join(broken, "index.html"))
    time.sleep(0.3)
    notice = driver.execute_script(
        "const n = document.getElementById('notice'); return n.hidden ? '' : n.textContent")
    check("No animation to show" in notice, f"a page without data.js says {notice!r}")
    thrown = [e for e in console_errors(driver) if "Uncaught" in e]
    check(not thrown, "a page without data.js throws: " + "; ".join(thrown))


def main():
    reason = skip_reason()
    if reason:
        print(f"SKIPPED: the viewer's browser test needs Chromium, chromium-driver and python3-selenium: {reason} "
              "(scripts/install-deps installs them)")
        return SKIP
    binary = os.environ.get("PAVILION_BINARY_DIR")
    if not binary:
        print("PAVILION_BINARY_DIR is not set; run the test through ctest")
        return 1
    scratch = os.path.join(binary, "tests", "viewer-browser")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    driver = None
    try:
        page = animate(binary, scratch)
        header, rows = read_csv(page)
        check_data(header, rows, read_data(page))
        driver = start_browser()
        check_page(driver, page, header, rows, scratch)
        check_missing_audio(driver, page, scratch)
        check_missing_data(driver, page, scratch)
    except Failure as failure:
        print(f"FAILED: {failure} (files in {scratch})")
        return 1
    finally:
        if driver is not None:
            driver.quit()
    print(f"passed in {time.monotonic() - STARTED:.1f} s; screenshots in {scratch}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
