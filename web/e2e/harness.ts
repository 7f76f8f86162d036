// The browser harness: the built page served on loopback, opened in Debian's
// Chromium through playwright-core, headless, or with QP_BROWSER=webkit in
// WebKitGTK, the shell's engine, through WebKitWebDriver (see webkit.ts); the
// tests use one page API for both.
//
//   import { afterAll } from "vitest";
//   import { closeHarness, openPage } from "./harness";
//   afterAll(closeHarness);
//
//   const opened = await openPage("?window=settings", {
//     colorScheme: "dark",            // emulated prefers-color-scheme
//     reducedMotion: "reduce",        // emulated prefers-reduced-motion
//     localStorage: { settings: "..." },  // seeded before the page's scripts run
//     shellDouble: { answers: nativeAnswers() },  // runs the page "inside the shell"
//     launchFlags: ["--use-fake-device-for-media-stream"],  // Chromium only
//   });
//   await opened.page.locator(".panel").waitFor();
//   const record = await opened.shell();  // calls, emissions, saved files
//   const shot = await opened.pixels();   // the viewport as drawn, RGBA
//   await opened.close();
//
// Every openPage gets a fresh browser context (empty storage); in WebKit a
// fresh browser, and only one page is open at a time (opening one closes the
// one before). The browser and the server start with the first openPage of a
// test file and stop in closeHarness.
import { writeFileSync } from "node:fs";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { simulatedShell, type ShellConfig, type SimulatedShell } from "../test/shellDouble";
import { flashRecorderScript } from "./panelPage";
import { decodePng, pixelAt, type Pixels, type Rgba } from "./png";
import { serveDist, type PageServer } from "./server";
import { openWebKitSession, startDriver, type DriverServer, type WebKitPage } from "./webkit";

export type Engine = "chromium" | "webkit";
export const engine: Engine = process.env.QP_BROWSER === "webkit" ? "webkit" : "chromium";

const chromiumPath = process.env.QP_CHROMIUM ?? "/usr/bin/chromium";

// What this machine needs; playwright adds --headless and a fresh
// --user-data-dir of its own for every launch.
const chromiumFlags = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface OpenPageOptions {
  colorScheme?: "light" | "dark";
  reducedMotion?: "reduce" | "no-preference";
  // Seeded once per tab, before the page's own scripts, so a reload keeps
  // what the page itself stored.
  localStorage?: Record<string, string>;
  // Installs the simulated shell global before the page's scripts.
  shellDouble?: ShellConfig;
  viewport?: { width: number; height: number };
  // false: do not wait for the page's load event.
  waitForLoad?: boolean;
  // Chromium only: launch flags beyond chromiumFlags. The browser is started
  // again when they differ from those of the running one.
  launchFlags?: string[];
  // How requests to other origins are answered (see outsideFenceScript).
  outside?: OutsideConfig;
  // Math.random replaced by a generator with this seed before the page's
  // scripts run, so what chance sets up is the same in every run.
  randomSeed?: number;
}

// The page never reaches another host: its fetch() to any other origin is
// recorded and answered here by path (no entry: a network error), and
// window.open only records what it was asked to open.
interface OutsideAnswer {
  status: number;
  body?: string;
  // Held until the test calls releaseOutside() in the page.
  hold?: boolean;
}

interface OutsideConfig {
  answers?: Record<string, OutsideAnswer>;
}

interface OutsideRequest {
  url: string;
  method: string;
  contentType: string | null;
  body: string | null;
}

export interface OutsideRecord {
  requests: OutsideRequest[];
  opened: { url: string; target: string | null; features: string | null }[];
}

function outsideFenceScript(config: OutsideConfig): string {
  return `(() => {
    const answers = ${JSON.stringify(config.answers ?? {})};
    const record = { requests: [], opened: [] };
    const held = [];
    window.__QUIBBLEPAD_OUTSIDE__ = record;
    window.__QUIBBLEPAD_RELEASE_OUTSIDE__ = () => held.splice(0).forEach((go) => go());
    const pageFetch = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      const request = new Request(input, init);
      if (new URL(request.url).origin === location.origin) return pageFetch(input, init);
      const body = request.body === null ? null : await request.text();
      record.requests.push({ url: request.url, method: request.method, contentType: request.headers.get("content-type"), body });
      const answer = answers[new URL(request.url).pathname];
      if (!answer) throw new TypeError("no outside host in the tests");
      if (answer.hold) await new Promise((go) => held.push(go));
      return new Response(answer.body ?? null, { status: answer.status });
    };
    window.open = (url, target, features) => {
      record.opened.push({ url: String(url), target: target ?? null, features: features ?? null });
      return null;
    };
  })();`;
}

function releaseOutside(): void {
  (window as unknown as { __QUIBBLEPAD_RELEASE_OUTSIDE__?: () => void }).__QUIBBLEPAD_RELEASE_OUTSIDE__?.();
}

function readOutside(): OutsideRecord {
  const record = (window as unknown as { __QUIBBLEPAD_OUTSIDE__?: OutsideRecord }).__QUIBBLEPAD_OUTSIDE__;
  return JSON.parse(JSON.stringify(record ?? { requests: [], opened: [] })) as OutsideRecord;
}

// A screenshot of the viewport; `scale` is device pixels per CSS pixel.
export interface Screenshot extends Pixels {
  scale: number;
}

// The colour drawn at a point given in CSS pixels of the viewport.
export function colourAt(shot: Screenshot, x: number, y: number): Rgba {
  return pixelAt(shot, x * shot.scale, y * shot.scale);
}

type ShellRecord = Pick<SimulatedShell, "calls" | "emitted" | "files" | "values" | "state">;

export interface OpenedPage {
  page: Page;
  context: BrowserContext;
  url: string;
  // Console lines ("warning: ...", "error: ...") and uncaught page errors.
  console: string[];
  pageErrors: string[];
  // The simulated shell's record (only with the shellDouble option).
  shell(): Promise<ShellRecord>;
  // What the page sent to other origins and asked to open.
  outside(): Promise<OutsideRecord>;
  // Lets the held outside answers go.
  releaseOutside(): Promise<void>;
  pixels(): Promise<Screenshot>;
  close(): Promise<void>;
}

let browser: Browser | undefined;
let browserFlags = "";
let driver: DriverServer | undefined;
// WebKitWebDriver runs one session at a time: a page a failed test left open
// is closed when the next one opens.
let webkitSession: { close(): Promise<void> } | undefined;
let server: PageServer | undefined;

async function startedServer(): Promise<PageServer> {
  // The benchmarks time frames on the finest clock the engine gives.
  server ??= await serveDist(undefined, { crossOriginIsolated: process.env.QP_ISOLATED_PAGES === "1" });
  return server;
}

async function startedChromium(launchFlags: string[] = []): Promise<Browser> {
  const flags = launchFlags.join(" ");
  if (browser && flags !== browserFlags) {
    await browser.close();
    browser = undefined;
  }
  browserFlags = flags;
  browser ??= await chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    args: [...chromiumFlags, ...launchFlags],
  });
  return browser;
}

export async function closeHarness(): Promise<void> {
  await webkitSession?.close();
  await browser?.close();
  await driver?.close();
  await server?.close();
  browser = undefined;
  driver = undefined;
  server = undefined;
}

// Holds back the page server's answers to requests whose path matches (a
// chunk of the build, say) until the returned function is called.
export async function holdRequests(path: RegExp): Promise<() => void> {
  return (await startedServer()).hold(path);
}

function shellInstallScript(config: ShellConfig): string {
  return (
    `window.__QUIBBLEPAD_TEST_SHELL__ = (${simulatedShell.toString()})(${JSON.stringify(config)});` +
    "window.__QUIBBLEPAD__ = window.__QUIBBLEPAD_TEST_SHELL__.shell;"
  );
}

function seedScript(items: Record<string, string>): string {
  return `(() => {
    if (sessionStorage.getItem("__quibblepad_seeded__")) return;
    sessionStorage.setItem("__quibblepad_seeded__", "1");
    const items = ${JSON.stringify(items)};
    for (const key of Object.keys(items)) localStorage.setItem(key, items[key]);
  })();`;
}

function readShell(): ShellRecord {
  const shell = (window as unknown as { __QUIBBLEPAD_TEST_SHELL__?: SimulatedShell }).__QUIBBLEPAD_TEST_SHELL__;
  if (!shell) throw new Error("the page was opened without the shell double");
  const { calls, emitted, files, values, state } = shell;
  return JSON.parse(JSON.stringify({ calls, emitted, files, values, state })) as ShellRecord;
}

async function screenshot(page: Page, png: Buffer): Promise<Screenshot> {
  const pixels = decodePng(png);
  const width = await page.evaluate(() => window.innerWidth);
  return { ...pixels, scale: pixels.width / width };
}

function initScripts(options: OpenPageOptions): string[] {
  const scripts: string[] = [outsideFenceScript(options.outside ?? {}), flashRecorderScript];
  if (options.localStorage) scripts.push(seedScript(options.localStorage));
  if (options.shellDouble) scripts.push(shellInstallScript(options.shellDouble));
  if (options.randomSeed !== undefined) scripts.push(seededRandomScript(options.randomSeed));
  return scripts;
}

// mulberry32: small, fast, and the same sequence in both engines. Runs in the page.
function installSeededRandom(seed: number): void {
  let state = seed >>> 0;
  Math.random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function seededRandomScript(seed: number): string {
  return `(${installSeededRandom.toString()})(${seed >>> 0});`;
}

// Every later opening of a game in the running page draws from a generator
// with this seed, made afresh for it (the address's `seed` parameter, which
// the page reads at each opening), whatever else the page drew before; and
// Math.random is replaced by one with this seed, as the randomSeed option
// does before the page's scripts, for what the page draws outside the games
// (the simulated machine's signal strengths).
export async function seedRandom(page: Page, seed: number): Promise<void> {
  await page.evaluate((value) => {
    const address = new URL(location.href);
    address.searchParams.set("seed", String(value));
    history.replaceState(history.state, "", address);
  }, seed);
  await page.evaluate(installSeededRandom, seed);
}

// Opens index.html with the given query ("", "?window=settings", ...).
export async function openPage(query = "", options: OpenPageOptions = {}): Promise<OpenedPage> {
  return engine === "webkit" ? openInWebKit(query, options) : openInChromium(query, options);
}

async function openInWebKit(query: string, options: OpenPageOptions): Promise<OpenedPage> {
  const serving = await startedServer();
  driver ??= await startDriver();
  await webkitSession?.close();
  const view = new URLSearchParams(query).get("window");
  const session = await openWebKitSession(driver, {
    transparent: view !== "settings" && view !== "welcome",
    colorScheme: options.colorScheme ?? "light",
    reducedMotion: options.reducedMotion ?? "no-preference",
    viewport: options.viewport ?? { width: 420, height: 640 },
    initScripts: initScripts(options),
  });
  let closed: Promise<void> | undefined;
  const close = () => {
    closed ??= session.close().finally(() => {
      if (webkitSession === opened) webkitSession = undefined;
    });
    return closed;
  };
  const opened = { close };
  webkitSession = opened;
  const webkitPage: WebKitPage = session.page;
  // The tests call the part of the page API that webkit.ts provides.
  const page = webkitPage as unknown as Page;
  const url = `${serving.origin}/index.html${query}`;
  await webkitPage.goto(url);
  return {
    page,
    context: {
      addInitScript: (script: { content: string }) => webkitPage.addInitScript(script),
      close,
    } as unknown as BrowserContext,
    url,
    get console() {
      return session.console();
    },
    get pageErrors() {
      return session.pageErrors();
    },
    shell: () => page.evaluate(readShell),
    outside: () => page.evaluate(readOutside),
    releaseOutside: () => page.evaluate(releaseOutside),
    pixels: async () => screenshot(page, await webkitPage.screenshotPng()),
    close,
  };
}

async function openInChromium(query: string, options: OpenPageOptions): Promise<OpenedPage> {
  const serving = await startedServer();
  const running = await startedChromium(options.launchFlags);
  const context = await running.newContext({
    colorScheme: options.colorScheme ?? "light",
    reducedMotion: options.reducedMotion ?? "no-preference",
    viewport: options.viewport ?? { width: 420, height: 640 },
  });
  for (const content of initScripts(options)) await context.addInitScript({ content });
  await context.route(
    (url) => url.hostname !== "127.0.0.1" && url.hostname !== "localhost",
    (route) => route.abort("blockedbyclient"),
  );
  const page = await context.newPage();
  const consoleLines: string[] = [];
  const pageErrors: string[] = [];
  page.on("console", (message) => consoleLines.push(`${message.type()}: ${message.text()}`));
  page.on("pageerror", (error) => pageErrors.push(error.message));
  const url = `${serving.origin}/index.html${query}`;
  await page.goto(url, { waitUntil: options.waitForLoad === false ? "commit" : "load" });
  return {
    page,
    context,
    url,
    console: consoleLines,
    pageErrors,
    shell: () => page.evaluate(readShell),
    outside: () => page.evaluate(readOutside),
    releaseOutside: () => page.evaluate(releaseOutside),
    pixels: async () => screenshot(page, await page.screenshot()),
    close: () => context.close(),
  };
}

// The computed value of a custom property or style on the first match.
export async function computedStyle(page: Page, selector: string, property: string): Promise<string> {
  return page.$eval(selector, (element, name) => getComputedStyle(element).getPropertyValue(name).trim(), property);
}

// Saves a screenshot of the page as <name>.png (<name>-webkit.png in the
// WebKit run) in the folder named by QP_E2E_SHOTS, when it is set; otherwise
// does nothing.
export async function snapshot(page: Page, name: string): Promise<void> {
  const folder = process.env.QP_E2E_SHOTS;
  if (!folder) return;
  const path = `${folder}/${name}${engine === "webkit" ? "-webkit" : ""}.png`;
  if (engine === "webkit") writeFileSync(path, await (page as unknown as WebKitPage).screenshotPng());
  else await page.screenshot({ path });
}

// Waits until the page has drawn `count` more frames: a wait on the page's own
// progress, which a loaded machine slows down along with what it waits for.
export async function framesPass(page: Page, count: number): Promise<void> {
  await page.evaluate(
    (frames) =>
      new Promise<void>((done) => {
        let left = frames;
        const next = () => (--left <= 0 ? done() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }),
    count,
  );
}

// Waits until `ms` of the page's time has passed on both of its clocks: a
// frame at least `ms` after now has been drawn, and then a timer set after it
// has fired. Whatever the page had timed to happen by then (a settle counted
// in frame time, a timeout set before the wait began) has happened, however
// slowly the machine ran; this is how a test shows that something did not.
export async function pageTimePasses(page: Page, ms: number): Promise<void> {
  await page.evaluate(
    (wait) =>
      new Promise<void>((done) => {
        const start = performance.now();
        const frame = (time: number) => (time - start >= wait ? setTimeout(done, 0) : requestAnimationFrame(frame));
        requestAnimationFrame(frame);
      }),
    ms,
  );
}
