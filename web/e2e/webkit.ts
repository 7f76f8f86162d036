// The browser tests' second engine: WebKitGTK, the one the shell draws its
// pages with. WebKitWebDriver starts the test browser (tests/webkit, built
// from the shell's own web-view setup) once per opened page and drives it;
// this file gives the tests the same page API they use in Chromium (the part
// of it they call: locators, role queries, evaluation, mouse, keyboard,
// start-up scripts, emulated appearance).
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { once } from "node:events";
import { Key, WebDriver, type WebElement } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http";

const testBrowserPath =
  process.env.QP_TEST_BROWSER ??
  resolve(import.meta.dirname, "..", "..", "build", "tests", "webkit", "qp_test_browser");
const webDriverPath = process.env.QP_WEBKIT_DRIVER ?? "WebKitWebDriver";

const actionTimeoutMs = 20_000;

// ---- the driver -----------------------------------------------------------------

export interface DriverServer {
  url: string;
  close(): Promise<void>;
}

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const address = server.address();
  await new Promise<void>((done) => server.close(() => done()));
  if (address === null || typeof address === "string") throw new Error("no free port");
  return address.port;
}

// Starts WebKitWebDriver and waits until it answers its status request.
export async function startDriver(): Promise<DriverServer> {
  if (!existsSync(testBrowserPath)) {
    throw new Error(`no test browser at ${testBrowserPath}: build the native half first`);
  }
  const port = await freePort();
  const child: ChildProcess = spawn(webDriverPath, [`--port=${port}`, "--host=127.0.0.1"], {
    stdio: ["ignore", "ignore", "inherit"],
  });
  let ended: string | undefined;
  child.on("error", (error) => (ended = error.message));
  child.on("exit", (code, signal) => (ended = `exited (${code ?? signal})`));
  const url = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 15_000;
  for (;;) {
    if (ended) throw new Error(`${webDriverPath} ${ended}`);
    const ready = await fetch(`${url}/status`).then(
      (response) => response.ok,
      () => false,
    );
    if (ready) break;
    if (Date.now() > deadline) throw new Error(`${webDriverPath} did not answer on port ${port}`);
    await new Promise((done) => setTimeout(done, 50));
  }
  return {
    url,
    close: async () => {
      if (ended) return;
      const exited = once(child, "exit");
      child.kill();
      await exited;
    },
  };
}

// ---- queries that run in the page ----------------------------------------------------

type TextMatch = { text: string } | { pattern: [string, string] };
type Step =
  | { css: string }
  | { role: string; name?: TextMatch; exact?: boolean }
  | { hasText: TextMatch }
  | { label: TextMatch; exact?: boolean }
  | { text: TextMatch; exact?: boolean }
  | { has: Step[] }
  | { nth: number };

const toMatch = (value: string | RegExp): TextMatch =>
  typeof value === "string" ? { text: value } : { pattern: [value.source, value.flags] };

// Defines `__qpResolve(steps)` (the elements a locator stands for) and
// `__qpVisible(element)`: role queries follow the accessible name of the
// element (its label, else its text without aria-hidden parts), and a string
// matches as a case-insensitive part of the normalised text, as in Chromium's
// harness; `exact` asks for the whole text, case and all.
const pageHelpers = `
const __qpNormal = (s) => s.replace(/\\s+/g, " ").trim();
const __qpMatches = (value, match, exact) => {
  if (match.pattern) return new RegExp(match.pattern[0], match.pattern[1]).test(value);
  return exact ? value === match.text : value.toLowerCase().includes(__qpNormal(match.text).toLowerCase());
};
const __qpRole = (el) => {
  const explicit = el.getAttribute("role");
  if (explicit) return explicit.split(/\\s+/)[0];
  const tag = el.tagName;
  if (tag === "BUTTON") return "button";
  if (tag === "A" && el.hasAttribute("href")) return "link";
  if (tag === "TEXTAREA") return "textbox";
  if (tag === "SELECT") return "combobox";
  if (tag === "INPUT") {
    const type = (el.getAttribute("type") || "text").toLowerCase();
    if (["button", "submit", "reset", "image"].includes(type)) return "button";
    if (type === "checkbox") return "checkbox";
    if (type === "radio") return "radio";
    if (type === "range") return "slider";
    return "textbox";
  }
  return "";
};
const __qpText = (node) => [...node.childNodes].map((child) => {
  if (child.nodeType === Node.TEXT_NODE) return child.textContent;
  if (child.nodeType !== Node.ELEMENT_NODE || child.getAttribute("aria-hidden") === "true") return "";
  return child.getAttribute("aria-label") ?? __qpText(child);
}).join("");
const __qpName = (el) => {
  const label = el.getAttribute("aria-label");
  if (label) return __qpNormal(label);
  const by = el.getAttribute("aria-labelledby");
  if (by) return __qpNormal(by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent ?? "").join(" "));
  if (el.labels && el.labels.length) return __qpNormal([...el.labels].map((l) => l.textContent).join(" "));
  return __qpNormal(__qpText(el));
};
const __qpHidden = (el) =>
  el.closest('[aria-hidden="true"]') !== null || !el.checkVisibility({ visibilityProperty: true });
const __qpVisible = (el) => {
  const box = el.getBoundingClientRect();
  return box.width > 0 && box.height > 0 && getComputedStyle(el).visibility !== "hidden";
};
const __qpResolve = (steps, root = document) => {
  let found = [root];
  for (const step of steps) {
    if (step.css !== undefined) {
      found = [...new Set(found.flatMap((root) => [...root.querySelectorAll(step.css)]))];
    } else if (step.role !== undefined) {
      found = [...new Set(found.flatMap((root) => [...root.querySelectorAll("*")]))].filter(
        (el) => __qpRole(el) === step.role && !__qpHidden(el) &&
          (!step.name || __qpMatches(__qpName(el), step.name, step.exact)),
      );
    } else if (step.label !== undefined) {
      found = [...new Set(found.flatMap((root) => [...root.querySelectorAll("*")]))].filter(
        (el) => (el.hasAttribute("aria-label") || el.hasAttribute("aria-labelledby") || (el.labels && el.labels.length > 0)) &&
          __qpMatches(__qpName(el), step.label, step.exact),
      );
    } else if (step.text !== undefined) {
      const all = [...new Set(found.flatMap((root) => [...root.querySelectorAll("*")]))].filter(
        (el) => !["SCRIPT", "STYLE", "HEAD", "TITLE"].includes(el.tagName),
      );
      const matches = (el) => __qpMatches(__qpNormal(el.textContent), step.text, step.exact);
      found = all.filter((el) => matches(el) && ![...el.children].some(matches));
    } else if (step.has !== undefined) {
      found = found.filter((el) => __qpResolve(step.has, el).length > 0);
    } else if (step.hasText !== undefined) {
      found = found.filter((el) => __qpMatches(__qpNormal(el.textContent), step.hasText, false));
    } else {
      const at = step.nth < 0 ? found.length + step.nth : step.nth;
      found = found[at] ? [found[at]] : [];
    }
  }
  return found;
};
`;

// Runs `body` in the page as an async function of `args` (JSON values); the
// result comes back through JSON, as Chromium's harness returns it.
async function inPage<T>(driver: WebDriver, body: string, args: unknown[] = []): Promise<T> {
  const script = `
    const done = arguments[arguments.length - 1];
    ${pageHelpers}
    const args = JSON.parse(arguments[0]);
    (async function () { ${body} }).apply(null, args).then(
      (value) => done(JSON.stringify({ ok: true, value: value === undefined ? null : value })),
      (error) => done(JSON.stringify({ ok: false, error: String(error && error.message || error) })),
    );`;
  const answer = JSON.parse(await driver.executeAsyncScript<string>(script, JSON.stringify(args)));
  if (!answer.ok) throw new Error(answer.error);
  return answer.value as T;
}

// Waits, frame by frame in the page, until `condition` (a function body of
// `args`) is true; fails with `what` after the timeout. The frames and time are
// the browser's own, also while the page's clock or timeouts are held (pageClock.ts).
async function waitInPage(
  driver: WebDriver,
  condition: string,
  args: unknown[],
  what: string,
  timeout = actionTimeoutMs,
): Promise<void> {
  const met = await inPage<boolean>(
    driver,
    `const frames = window.__quibblepadRealFrames ?? {
       now: () => performance.now(),
       request: (callback) => requestAnimationFrame(callback),
     };
     const later = window.__quibblepadRealTimeout ?? setTimeout;
     const deadline = frames.now() + ${timeout};
     const check = async () => { ${condition} };
     while (!(await check())) {
       if (frames.now() > deadline) return false;
       await new Promise((next) => frames.request(() => later(next, 0)));
     }
     return true;`,
    args,
  );
  if (!met) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
}

const serialised = (fn: unknown): string => {
  if (typeof fn === "function") return fn.toString();
  throw new Error("only functions can be evaluated in the WebKit run");
};

// Answers a clear error for every part of the page API the WebKit run lacks.
function strict<T extends object>(target: T, what: string): T {
  return new Proxy(target, {
    get(object, key, receiver) {
      if (typeof key === "string" && key !== "then" && !(key in object)) {
        throw new Error(`${what}.${key} is not available in the WebKit run of the browser tests`);
      }
      return Reflect.get(object, key, receiver);
    },
  });
}

// ---- locators ---------------------------------------------------------------------

interface RoleOptions {
  name?: string | RegExp;
  exact?: boolean;
}

interface WaitOptions {
  state?: "attached" | "detached" | "visible" | "hidden";
  timeout?: number;
}

interface LocatorOptions {
  hasText?: string | RegExp;
  has?: WebKitLocator;
}

// The steps of a locator's options; an option the WebKit run does not know
// fails loudly instead of being ignored.
function optionSteps(options: LocatorOptions): Step[] {
  const unknown = Object.keys(options).filter((key) => key !== "hasText" && key !== "has");
  if (unknown.length) throw new Error(`locator option ${unknown.join(", ")} is not available in the WebKit run`);
  const steps: Step[] = [];
  if (options.hasText !== undefined) steps.push({ hasText: toMatch(options.hasText) });
  if (options.has !== undefined) steps.push({ has: options.has.steps });
  return steps;
}

export class WebKitLocator {
  constructor(
    private readonly driver: WebDriver,
    readonly steps: Step[],
  ) {}

  private with(...steps: Step[]): WebKitLocator {
    return strict(new WebKitLocator(this.driver, [...this.steps, ...steps]), "locator");
  }

  private get description(): string {
    return JSON.stringify(this.steps);
  }

  locator(selector: string, options: LocatorOptions = {}): WebKitLocator {
    return this.with({ css: selector }, ...optionSteps(options));
  }

  getByText(text: string | RegExp, options: { exact?: boolean } = {}): WebKitLocator {
    return this.with({ text: toMatch(text), exact: options.exact });
  }

  getByRole(role: string, options: RoleOptions = {}): WebKitLocator {
    return this.with({
      role,
      name: options.name === undefined ? undefined : toMatch(options.name),
      exact: options.exact,
    });
  }

  getByLabel(text: string | RegExp, options: { exact?: boolean } = {}): WebKitLocator {
    return this.with({ label: toMatch(text), exact: options.exact });
  }

  filter(options: LocatorOptions): WebKitLocator {
    return this.with(...optionSteps(options));
  }

  first(): WebKitLocator {
    return this.with({ nth: 0 });
  }

  last(): WebKitLocator {
    return this.with({ nth: -1 });
  }

  nth(index: number): WebKitLocator {
    return this.with({ nth: index });
  }

  async all(): Promise<WebKitLocator[]> {
    const count = await this.count();
    return Array.from({ length: count }, (_, i) => this.nth(i));
  }

  count(): Promise<number> {
    return inPage(this.driver, "return __qpResolve(arguments[0]).length;", [this.steps]);
  }

  async waitFor(options: WaitOptions = {}): Promise<void> {
    const state = options.state ?? "visible";
    const conditions = {
      attached: "return __qpResolve(arguments[0]).length > 0;",
      detached: "return __qpResolve(arguments[0]).length === 0;",
      visible: "const el = __qpResolve(arguments[0])[0]; return !!el && __qpVisible(el);",
      hidden: "const el = __qpResolve(arguments[0])[0]; return !el || !__qpVisible(el);",
    };
    await waitInPage(
      this.driver,
      conditions[state],
      [this.steps],
      `${this.description} to be ${state}`,
      options.timeout,
    );
  }

  // Runs `body` (a function body of `el` and `arg`) on the first match, once there is one.
  private async onElement<T>(body: string, arg?: unknown): Promise<T> {
    await this.waitFor({ state: "attached" });
    return inPage<T>(
      this.driver,
      `const el = __qpResolve(arguments[0])[0];
       if (!el) throw new Error("the element went away");
       const arg = arguments[1];
       ${body}`,
      [this.steps, arg ?? null],
    );
  }

  textContent(): Promise<string | null> {
    return this.onElement("return el.textContent;");
  }

  innerText(): Promise<string> {
    return this.onElement("return el.innerText;");
  }

  innerHTML(): Promise<string> {
    return this.onElement("return el.innerHTML;");
  }

  allTextContents(): Promise<string[]> {
    return inPage(this.driver, "return __qpResolve(arguments[0]).map((el) => el.textContent);", [this.steps]);
  }

  inputValue(): Promise<string> {
    return this.onElement("return el.value;");
  }

  getAttribute(name: string): Promise<string | null> {
    return this.onElement("return el.getAttribute(arg);", name);
  }

  isDisabled(): Promise<boolean> {
    return this.onElement('return el.disabled === true || el.getAttribute("aria-disabled") === "true";');
  }

  async isEnabled(): Promise<boolean> {
    return !(await this.isDisabled());
  }

  isVisible(): Promise<boolean> {
    return inPage(this.driver, "const el = __qpResolve(arguments[0])[0]; return !!el && __qpVisible(el);", [
      this.steps,
    ]);
  }

  boundingBox(): Promise<{ x: number; y: number; width: number; height: number } | null> {
    return this.onElement(
      "const b = el.getBoundingClientRect(); return { x: b.x, y: b.y, width: b.width, height: b.height };",
    );
  }

  evaluate<R, A>(fn: (element: Element, arg: A) => R | Promise<R>, arg?: A): Promise<R> {
    return this.onElement(`return (${serialised(fn)})(el, arg);`, arg);
  }

  evaluateAll<R, A>(fn: (elements: Element[], arg: A) => R | Promise<R>, arg?: A): Promise<R> {
    return inPage(this.driver, `return (${serialised(fn)})(__qpResolve(arguments[0]), arguments[1]);`, [
      this.steps,
      arg ?? null,
    ]);
  }

  async focus(): Promise<void> {
    await this.onElement("el.focus();");
  }

  async scrollIntoViewIfNeeded(): Promise<void> {
    await this.waitFor({ state: "visible" });
    await this.onElement('el.scrollIntoView({ block: "nearest", inline: "nearest" });');
  }

  // Replaces the text of the first matching field by typing `text` into it.
  async fill(text: string): Promise<void> {
    await this.waitFor({ state: "visible" });
    const element = await this.driver.executeScript<WebElement | null>(
      `${pageHelpers} return __qpResolve(arguments[0])[0] ?? null;`,
      this.steps,
    );
    if (!element) throw new Error(`${this.description} is not there`);
    await element.clear();
    await element.sendKeys(text);
  }

  // Clicks the middle of the first match once it is visible and enabled,
  // through the driver's own click (scrolled into view, checked for cover).
  async click(): Promise<void> {
    const deadline = Date.now() + actionTimeoutMs;
    for (;;) {
      await waitInPage(
        this.driver,
        "const el = __qpResolve(arguments[0])[0]; return !!el && __qpVisible(el) && !el.disabled;",
        [this.steps],
        `${this.description} to be visible and enabled`,
      );
      const element = await this.driver.executeScript<WebElement | null>(
        `${pageHelpers} return __qpResolve(arguments[0])[0] ?? null;`,
        this.steps,
      );
      try {
        if (element) return await element.click();
      } catch (error) {
        const name = (error as Error).name;
        const retry = ["ElementClickInterceptedError", "ElementNotInteractableError", "StaleElementReferenceError"];
        if (!retry.includes(name) || Date.now() > deadline) throw error;
      }
    }
  }
}

// ---- the page ------------------------------------------------------------------------

const keyNames: Record<string, string> = {
  Escape: Key.ESCAPE,
  Enter: Key.ENTER,
  Tab: Key.TAB,
  Space: Key.SPACE,
  Backspace: Key.BACK_SPACE,
  ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT,
};

type InitScript = string | { content: string } | (() => unknown);

const scriptSource = (script: InitScript): string =>
  typeof script === "string" ? script : typeof script === "function" ? `(${script.toString()})();` : script.content;

export class WebKitPage {
  private pointer = { x: 0, y: 0 };

  constructor(private readonly driver: WebDriver) {}

  readonly mouse = {
    move: async (x: number, y: number, options: { steps?: number } = {}) => {
      const steps = Math.max(1, options.steps ?? 1);
      const from = this.pointer;
      let actions = this.driver.actions({ async: true });
      // The driver sends nothing for a move to where its last action left the
      // pointer, though an element's click may have moved it since: such a
      // move starts a pixel off.
      if (x === from.x && y === from.y)
        actions = actions.move({ x: Math.round(x) + 1, y: Math.round(y), duration: 0, origin: "viewport" });
      for (let i = 1; i <= steps; i++) {
        actions = actions.move({
          x: Math.round(from.x + ((x - from.x) * i) / steps),
          y: Math.round(from.y + ((y - from.y) * i) / steps),
          duration: 0,
          origin: "viewport",
        });
      }
      await actions.perform();
      this.pointer = { x, y };
    },
    down: () => this.driver.actions({ async: true }).press(0).perform(),
    up: () => this.driver.actions({ async: true }).release(0).perform(),
    click: async (x: number, y: number) => {
      await this.mouse.move(x, y);
      await this.mouse.down();
      await this.mouse.up();
    },
  };

  readonly keyboard = {
    press: (key: string) => {
      const value = keyNames[key] ?? key;
      return this.driver.actions({ async: true }).keyDown(value).keyUp(value).perform();
    },
    down: (key: string) =>
      this.driver
        .actions({ async: true })
        .keyDown(keyNames[key] ?? key)
        .perform(),
    up: (key: string) =>
      this.driver
        .actions({ async: true })
        .keyUp(keyNames[key] ?? key)
        .perform(),
    type: async (text: string) => {
      let actions = this.driver.actions({ async: true });
      for (const char of text) actions = actions.keyDown(char).keyUp(char);
      await actions.perform();
    },
  };

  locator(selector: string, options: LocatorOptions = {}): WebKitLocator {
    return strict(new WebKitLocator(this.driver, []), "locator").locator(selector, options);
  }

  getByText(text: string | RegExp, options: { exact?: boolean } = {}): WebKitLocator {
    return strict(new WebKitLocator(this.driver, []), "locator").getByText(text, options);
  }

  getByRole(role: string, options: RoleOptions = {}): WebKitLocator {
    return strict(new WebKitLocator(this.driver, []), "locator").getByRole(role, options);
  }

  getByLabel(text: string | RegExp, options: { exact?: boolean } = {}): WebKitLocator {
    return strict(new WebKitLocator(this.driver, []), "locator").getByLabel(text, options);
  }

  evaluate<R, A>(fn: (arg: A) => R | Promise<R>, arg?: A): Promise<R> {
    return inPage(this.driver, `return (${serialised(fn)})(arguments[0]);`, [arg ?? null]);
  }

  $eval<R, A>(selector: string, fn: (element: Element, arg: A) => R, arg?: A): Promise<R> {
    return this.locator(selector).first().evaluate(fn, arg);
  }

  async waitForFunction<A>(fn: (arg: A) => unknown, arg?: A, options: { timeout?: number } = {}) {
    await waitInPage(
      this.driver,
      `return !!(${serialised(fn)})(arguments[0]);`,
      [arg ?? null],
      "a page function to be true",
      options.timeout,
    );
  }

  waitForTimeout(ms: number): Promise<void> {
    return new Promise((done) => setTimeout(done, ms));
  }

  // Runs at document start of every later load, before the page's own scripts.
  async addInitScript(script: InitScript): Promise<void> {
    await this.control("init-script", scriptSource(script));
  }

  async reload(): Promise<void> {
    await this.driver.navigate().refresh();
  }

  async goto(url: string): Promise<void> {
    await this.driver.get(url);
  }

  // Switches what the desktop reports and waits until the page sees it.
  async emulateMedia(media: { colorScheme?: "light" | "dark"; reducedMotion?: "reduce" | "no-preference" }) {
    const switches = [
      ["color-scheme", "prefers-color-scheme", media.colorScheme],
      ["reduced-motion", "prefers-reduced-motion", media.reducedMotion],
    ] as const;
    for (const [command, feature, value] of switches) {
      if (!value) continue;
      await this.control(command, value);
      await waitInPage(
        this.driver,
        "return matchMedia(`(${arguments[0]}: ${arguments[1]})`).matches;",
        [feature, value],
        `${feature}: ${value}`,
      );
    }
  }

  // The visible page painted afresh by the test browser (its qpTestSnapshot
  // handler), not the compositor's last frame: which parts of that were painted
  // again in which frame changes how their edges are smoothed, and a fresh
  // paint depends only on the page as it stands.
  async screenshotPng(): Promise<Buffer> {
    const base64 = await inPage<string>(
      this.driver,
      "return window.webkit.messageHandlers.qpTestSnapshot.postMessage(null);",
    );
    return Buffer.from(base64, "base64");
  }

  private async control(command: string, argument: string): Promise<void> {
    await this.driver.executeScript(
      "window.webkit.messageHandlers.qpTest.postMessage(arguments[0]);",
      `${command}\n${argument}`,
    );
  }
}

// ---- one opened page -------------------------------------------------------------------

export interface WebKitPageOptions {
  // As the panel's window: only what the page paints shows (on a compositing desktop).
  transparent: boolean;
  colorScheme: "light" | "dark";
  reducedMotion: "reduce" | "no-preference";
  viewport: { width: number; height: number };
  initScripts: string[];
}

export interface WebKitSession {
  page: WebKitPage;
  console(): string[];
  pageErrors(): string[];
  close(): Promise<void>;
}

// A new browser (fresh, in-memory storage) showing about:blank with the
// start-up scripts in place.
export async function openWebKitSession(driver: DriverServer, options: WebKitPageOptions): Promise<WebKitSession> {
  const folder = mkdtempSync(join(tmpdir(), "qp-webkit-"));
  const consoleLog = join(folder, "console.jsonl");
  const args = [`--size=${options.viewport.width}x${options.viewport.height}`, `--console-log=${consoleLog}`];
  if (options.transparent) args.push("--transparent");
  if (options.colorScheme === "dark") args.push("--dark");
  if (options.reducedMotion === "reduce") args.push("--reduced-motion");
  const session = WebDriver.createSession(new Executor(new HttpClient(driver.url)), {
    "webkitgtk:browserOptions": { binary: testBrowserPath, args },
    pageLoadStrategy: "normal",
    timeouts: { script: 60_000, pageLoad: 30_000, implicit: 0 },
  });
  await session.getSession();
  const page = new WebKitPage(session);
  for (const script of options.initScripts) await page.addInitScript(script);
  const lines = () => {
    if (!existsSync(consoleLog)) return [];
    return readFileSync(consoleLog, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line) as { kind: string; text: string });
  };
  return {
    page: strict(page, "page"),
    console: () =>
      lines()
        .filter((l) => l.kind !== "pageerror")
        .map((l) => `${l.kind}: ${l.text}`),
    pageErrors: () =>
      lines()
        .filter((l) => l.kind === "pageerror")
        .map((l) => l.text),
    close: async () => {
      await session.quit();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
