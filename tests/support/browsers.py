"""The few things the live page's browser test asks of a browser, in headless Chromium (selenium
with chromium-driver) and headless Firefox ESR (WebDriver BiDi, firefox_bidi.py), so the same
checks run in both.

launch(name, folder) gives a browser with:
  open(url)                     loads the page and waits for its load event
  js(body)                      runs `body` as an async function's body in the page and gives
                                what it returns, through JSON (so the same types in both)
  viewport(width, height, dark) CSS pixels at a device pixel ratio of 1, light or dark theme
  screenshot(path)              the viewport as PNG
  quit()                        ends the browser and everything it started
or raises Unavailable with what is missing (the test then skips)."""
import json
import os

BROWSERS = ("chromium", "firefox")


class Unavailable(Exception):
    pass


def _wrapped(body):
    return f"(async () => {{ {body} }})().then((v) => JSON.stringify(v))"


class Chromium:
    def __init__(self, folder):
        for tool in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
            if not os.access(tool, os.X_OK):
                raise Unavailable(f"{tool} is not installed (scripts/setup.sh installs it)")
        try:
            from selenium import webdriver
            from selenium.webdriver.chrome.service import Service
        except ImportError:
            raise Unavailable("python3-selenium is not installed (run with /usr/bin/python3)")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--user-data-dir=" + os.path.join(folder, "chromium-profile"),
                  "--window-size=1920,1080"):
            options.add_argument(a)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    def open(self, url):
        self.driver.get(url)

    def js(self, body):
        # chromedriver waits for a promise the script returns.
        text = self.driver.execute_script("return " + _wrapped(body))
        return None if text is None else json.loads(text)

    def viewport(self, width, height, dark=False):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
        self.driver.execute_script("window.dispatchEvent(new Event('resize'))")

    def screenshot(self, path):
        if not self.driver.save_screenshot(path):
            raise OSError(f"chromium could not save {path}")

    def quit(self):
        self.driver.quit()


class Firefox:
    def __init__(self, folder):
        if not os.access("/usr/bin/firefox-esr", os.X_OK):
            raise Unavailable("/usr/bin/firefox-esr is not installed (scripts/setup.sh installs it)")
        try:
            import firefox_bidi
        except ImportError:
            raise Unavailable("python3-websocket is not installed (run with /usr/bin/python3)")
        self.firefox = firefox_bidi.Firefox()
        self.dark = False
        self.url = None

    def open(self, url):
        self.url = url
        self.firefox.navigate(url)

    def js(self, body):
        return self.firefox.evaluate(body)

    def viewport(self, width, height, dark=False):
        # Firefox ESR takes the page's colour scheme from its preferences at start only: a
        # change of theme is a new Firefox on the same page.
        restarted = dark != self.dark
        if restarted:
            self.firefox.restart(dark)
            self.dark = dark
        self.firefox.set_viewport(width, height)
        if restarted and self.url:
            self.firefox.navigate(self.url)

    def screenshot(self, path):
        self.firefox.screenshot(path)

    def quit(self):
        self.firefox.quit()


def launch(name, folder):
    return {"chromium": Chromium, "firefox": Firefox}[name](folder)
