"""Headless Firefox driven over WebDriver BiDi, with no geckodriver: Firefox ESR serves the
protocol itself on a WebSocket, and websocket-client (Debian's python3-websocket) talks to it.

Firefox(dark=False) starts `firefox-esr --headless` on a fresh profile in a temporary folder,
with the remote agent on a port of its choosing on 127.0.0.1, and opens a session on its first
tab. Every command waits at most `timeout` seconds and raises BidiError with the browser's own
error text (or the tail of its log when it ended). quit() ends Firefox, killing it if it does not
close, and removes the profile; a dark theme is a startup preference, so restart(dark) changes
it (the page is opened again by the caller).
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket

FIREFOX = "/usr/bin/firefox-esr"

# A bare profile for a test: no first-run or what's-new pages, no default-browser question, and
# the colour scheme pages see (0 dark, 1 light) fixed rather than taken from the desktop.
PREFS = """user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("startup.homepage_welcome_url", "about:blank");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("ui.systemUsesDarkTheme", {dark});
user_pref("layout.css.prefers-color-scheme.content-override", {scheme});
"""


class BidiError(RuntimeError):
    pass


class Firefox:
    def __init__(self, dark=False, timeout=60.0):
        self.timeout = timeout
        self.folder = tempfile.mkdtemp(prefix="orvex-firefox-")
        self.profile = os.path.join(self.folder, "profile")
        self.log_path = os.path.join(self.folder, "firefox.log")
        self.proc = self.ws = None
        self.next_id = 0
        try:
            self._start(dark)
        except BaseException:
            self.quit()
            raise

    def _start(self, dark):
        os.makedirs(self.profile, exist_ok=True)
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.write(PREFS.format(dark=1 if dark else 0, scheme=0 if dark else 1))
        # Firefox writes the port it listens on into the profile once the agent is up.
        server_file = os.path.join(self.profile, "WebDriverBiDiServer.json")
        if os.path.exists(server_file):
            os.remove(server_file)
        with open(self.log_path, "a") as log:
            self.proc = subprocess.Popen(
                [FIREFOX, "--headless", "--no-remote", "--new-instance",
                 "--remote-debugging-port=0", "--profile", self.profile],
                stdout=log, stderr=log, stdin=subprocess.DEVNULL)
        until = time.monotonic() + self.timeout
        port = None
        while port is None:
            if self.proc.poll() is not None:
                raise BidiError(f"firefox ended with status {self.proc.returncode}:\n{self.log_tail()}")
            if time.monotonic() > until:
                raise BidiError(f"firefox's remote agent did not start in {self.timeout:.0f} s:\n"
                                f"{self.log_tail()}")
            try:
                with open(server_file) as f:
                    port = json.load(f)["ws_port"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.1)
        # No Origin header: the agent refuses a WebSocket that a web page could have opened.
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{port}/session",
                                              timeout=self.timeout, suppress_origin=True)
        self.command("session.new", {"capabilities": {}})
        contexts = self.command("browsingContext.getTree", {"maxDepth": 0})["contexts"]
        self.context = (contexts[0]["context"] if contexts else
                        self.command("browsingContext.create", {"type": "tab"})["context"])

    def log_tail(self, lines=20):
        try:
            with open(self.log_path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return "(no log)"

    def command(self, method, params, timeout=None):
        """Sends one command and gives its result; events in between are passed over."""
        timeout = timeout or self.timeout
        self.next_id += 1
        wanted = self.next_id
        until = time.monotonic() + timeout
        try:
            self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
            while True:
                self.ws.settimeout(max(0.1, until - time.monotonic()))
                message = json.loads(self.ws.recv())
                if message.get("id") == wanted:
                    break
        except websocket.WebSocketTimeoutException:
            raise BidiError(f"{method}: no answer from firefox in {timeout:.0f} s") from None
        except (OSError, websocket.WebSocketException, ValueError) as e:
            raise BidiError(f"{method}: connection to firefox lost ({e}):\n{self.log_tail()}") from None
        if message.get("type") == "error":
            raise BidiError(f"{method}: {message.get('error')}: {message.get('message')}")
        return message["result"]

    def navigate(self, url):
        self.command("browsingContext.navigate",
                     {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, body):
        """Runs `body` as a function's body (it may await) and gives what it returns, through JSON."""
        expression = f"(async () => JSON.stringify(await (async () => {{ {body} }})()))()"
        answer = self.command("script.evaluate", {
            "expression": expression, "target": {"context": self.context},
            "awaitPromise": True, "resultOwnership": "none"})
        if answer["type"] == "exception":
            raise BidiError("script: " + answer["exceptionDetails"].get("text", "exception"))
        value = answer["result"]
        return json.loads(value["value"]) if value["type"] == "string" else None

    def set_viewport(self, width, height):
        self.command("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height},
            "devicePixelRatio": 1})

    def screenshot(self, path):
        data = self.command("browsingContext.captureScreenshot",
                            {"context": self.context, "origin": "viewport"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def restart(self, dark):
        self._stop()
        self._start(dark)

    def _stop(self):
        if self.ws:
            try:
                self.command("browser.close", {}, timeout=10)
            except BidiError:
                pass  # it may close the link before it answers
            self.ws.close()
            self.ws = None
        if self.proc and self.proc.poll() is None:
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(15)
        self.proc = None

    def quit(self):
        try:
            self._stop()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)
