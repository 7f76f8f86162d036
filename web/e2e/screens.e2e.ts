// Every game as drawn, compared with its reference picture (screenshots.ts),
// so that a move of shared styles that changes a game's look is seen: each of
// the 23 games as it opens, and the phases of Shout and Go fishing that the
// demonstration backend reaches. One page per engine; the games are dealt in
// it one after another through the page address's `game` parameter, which the
// session reads at every opening.
//
// The pictures are still: reduced motion, each opening's chance seeded by the
// test (the game draws from a source of its own, so nothing drawn before it
// counts), and the page's frames and timeouts on a clock the test holds, run
// only once the page has had the input a step depends on, so a game has run
// the same frames on the same input when it is drawn, however loaded the
// machine. What the engine animates on its own clock is waited out (the
// panel's fades) or not drawn (the caret, overlay scrollbars).
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { catalogue } from "../src/games/catalogue";
import type { GameDefinition } from "../src/games/types";
import { settingLabels } from "../src/ui/settingLabels";
import { closeHarness, engine, openPage, seedRandom, type OpenedPage } from "./harness";
import { frameMs, holdFrames, type PageClock } from "./pageClock";
import { handledInput, type HandledInput } from "./pageInput";
import { row } from "./panelPage";
import { checkPicture } from "./screenshots";

afterAll(closeHarness);

// How long a game runs on the held clock before its picture: past the
// panel's fade-in and a backend answer, short of any timed change of a game
// left alone (Sideways turns its direction at 1.7 s).
const drawnAfterMs = 500;
// Page time a wait for the panel may run the clock (the limit only ends a hang).
const panelLimitMs = 10_000;

const settings = JSON.stringify({
  state: { soundsEnabled: false, randomizeGames: false, gameWeights: {}, launchAtLogin: false, shareStats: false },
  version: 0,
});
const machine = JSON.stringify({
  volume: 50,
  muted: false,
  brightness: 61,
  wifi: true,
  network: "Home",
  saved: ["Home"],
});
// Nothing shows what the engine animates on its own clock, which the test
// neither holds nor can wait for: a caret that blinks, or an overlay scrollbar
// that shows when a list is scrolled and fades out later (as at rest, where
// the user sees none; the list's layout is the same without it).
const stillEngine = "* { caret-color: transparent !important; scrollbar-width: none !important; }";

let opened: OpenedPage;
let page: Page;
let clock: PageClock;
let input: HandledInput;

const inPage = (check: () => boolean) => page.evaluate(check);

// Until the engine's own animations (fades) have ended; the held clock stands.
async function animationsEnded() {
  await expect
    .poll(() =>
      inPage(() =>
        document.getAnimations().every((animation) => animation.playState !== "running" && !animation.pending),
      ),
    )
    .toBe(true);
}

// Runs the held clock, `stepMs` at a time, until `check` holds in the page:
// what changes on the page's time alone then shows after the same frames in
// every run.
const runUntil = (check: () => boolean, stepMs = 50) => clock.runUntil(() => inPage(check), panelLimitMs, stepMs);

const gamePhase = () => page.locator(".game-stage [data-phase]").first().getAttribute("data-phase");

async function openGame(game: GameDefinition, seed: number) {
  await page.evaluate((id) => history.replaceState(null, "", `?game=${id}`), game.id);
  await seedRandom(page, seed);
  await input.click(row(page, settingLabels[game.setting]));
  // Off the panel, so no hover state is drawn.
  await input.move(2, 2);
  // The rows make way for the stage on the held clock; from then on the clock
  // stands until the game's view is there, however long its chunk takes to
  // arrive, so every game starts at the same time after its row was pressed.
  // A frame at a time: the view may come the moment the stage is there.
  await runUntil(() => document.querySelector(".game-stage") !== null, frameMs);
  // Until the view has begun: a frame loop that starts later than the clock
  // would see fewer frames.
  await expect
    .poll(() =>
      page.evaluate((id) => document.querySelector(`.game-stage[data-game="${id}"][data-started]`) !== null, game.id),
    )
    .toBe(true);
}

async function closeGame() {
  await input.press("Escape");
  await runUntil(
    () => document.querySelector(".game-stage") === null && document.querySelector(".setting-row") !== null,
  );
  await animationsEnded();
}

// The stage painted afresh, whole, in Chromium, whose screenshot is its
// compositor's frame: a part that a frame painted again on its own keeps edges
// smoothed a shade differently from the same part painted with the rest.
// WebKit's screenshot is a fresh paint of the page already (webkit.ts). The
// engine's own frames go on while the page's clock is held.
async function repaintStage() {
  if (engine === "webkit") return;
  await page.evaluate(async () => {
    const frames = (window as unknown as { __quibblepadRealFrames: { request(callback: () => void): number } })
      .__quibblepadRealFrames;
    const drawn = () => new Promise<void>((done) => frames.request(() => frames.request(() => done())));
    const stage = document.querySelector<HTMLElement>(".game-stage")!;
    stage.style.backgroundColor = "rgb(128, 128, 128)";
    await drawn();
    stage.style.backgroundColor = "";
    await drawn();
  });
}

// The stage as drawn now against the reference `name`.
async function expectPicture(name: string) {
  await animationsEnded();
  await repaintStage();
  const check = await checkPicture(opened, ".game-stage", name);
  expect(check.darkest, `${name}: the stage shows nothing`).toBeLessThan(128);
  expect(check.apart, check.problem).toBe(0);
  expect(check.differing, check.problem).toBeLessThanOrEqual(check.allowedDiffering);
}

// A game's stage with its parts laid out: the box of each against the stage's.
function boxes(selectors: string[]) {
  return page.evaluate((wanted) => {
    const stage = document.querySelector(".game-stage")!.getBoundingClientRect();
    return wanted.map((selector) => {
      const box = document.querySelector(selector)?.getBoundingClientRect();
      return (
        box && {
          top: box.top - stage.top,
          left: box.left - stage.left,
          bottom: stage.bottom - box.bottom,
          right: stage.right - box.right,
        }
      );
    });
  }, selectors);
}

// Shout asks the page's microphone interface; the test answers in its place.
type Microphone = "pending" | "refused" | "missing" | "silent";
function answerMicrophone(answer: Microphone) {
  return page.evaluate((how) => {
    const getUserMedia =
      how === "pending"
        ? () => new Promise<MediaStream>(() => {})
        : how === "refused"
          ? () => Promise.reject(new DOMException("not allowed", "NotAllowedError"))
          : how === "silent"
            ? async () => new AudioContext().createMediaStreamDestination().stream
            : undefined;
    Object.defineProperty(navigator, "mediaDevices", { configurable: true, value: { getUserMedia } });
  }, answer);
}

const games = catalogue();
const byId = (id: string) => games.find((game) => game.id === id)!;

describe(`every game as drawn in ${engine}`, () => {
  beforeAll(async () => {
    opened = await openPage("", {
      reducedMotion: "reduce",
      viewport: { width: 420, height: 760 },
      localStorage: { settings, "quibblepad.demo-state": machine },
    });
    page = opened.page;
    await page.evaluate(
      (css) => document.head.append(Object.assign(document.createElement("style"), { textContent: css })),
      stillEngine,
    );
    // The first refresh has brought the machine's values.
    await page.waitForFunction(() =>
      [...document.querySelectorAll(".setting-value")].some((value) => value.textContent.trim() === "Home"),
    );
    clock = await holdFrames(page, { timeouts: true });
    input = handledInput(page);
  });

  afterAll(async () => {
    if (!opened) return;
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });

  it.each(games.map((game, i) => [game.id, game, i + 1] as const))("%s as it opens", async (id, game, seed) => {
    await openGame(game, seed);
    await clock.run(drawnAfterMs);
    try {
      await expectPicture(id);
    } finally {
      await closeGame();
    }
  });

  describe("Shout's screens", () => {
    const shout = byId("volume.shout");
    const messageParts = [".shout", ".shout-copy", ".shout .pill-button"];

    // Opens Shout, answers its microphone request `answer`, presses the
    // button and runs the clock until `shown` holds.
    async function shoutIn(answer: Microphone, shown: () => boolean) {
      await openGame(shout, 101);
      await answerMicrophone(answer);
      await input.click(page.getByRole("button", { name: "use the microphone" }));
      await input.move(2, 2);
      await runUntil(shown);
      await clock.run(drawnAfterMs);
    }

    it("waits for the answer in the middle of the stage, the button apart from the text", async () => {
      await shoutIn("pending", () => document.querySelector(".shout .pill-button")?.textContent === "waiting…");
      try {
        const [root, copy, button] = await boxes(messageParts);
        expect(root, "the screen fills the stage").toEqual({ top: 0, left: 0, bottom: 0, right: 0 });
        // Centred: as much room above the text as below the button.
        expect(Math.abs(copy!.top - button!.bottom)).toBeLessThanOrEqual(1);
        const [copyBox, buttonBox] = await page.evaluate(() =>
          [".shout-copy", ".shout .pill-button"].map((s) =>
            document.querySelector(s)!.getBoundingClientRect().toJSON(),
          ),
        );
        expect(buttonBox.top - copyBox.bottom, "the gap between the text and the button").toBeCloseTo(16, 0);
        await expectPicture("volume.shout-asking");
      } finally {
        await closeGame();
      }
    });

    it.each([
      ["refused", "refused", "No microphone access"],
      ["unavailable", "missing", "This build cannot reach a microphone"],
    ] as const)("says it is %s in the middle of the stage", async (name, answer, text) => {
      await shoutIn(
        answer,
        () => document.querySelector(".shout-copy") !== null && document.querySelector(".shout .pill-button") === null,
      );
      try {
        expect(await page.locator(".shout-copy").textContent()).toContain(text);
        const [root, copy] = await boxes(messageParts.slice(0, 2));
        expect(root, "the screen fills the stage").toEqual({ top: 0, left: 0, bottom: 0, right: 0 });
        expect(Math.abs(copy!.top - copy!.bottom)).toBeLessThanOrEqual(1);
        expect(Math.abs(copy!.left - copy!.right)).toBeLessThanOrEqual(1);
        await expectPicture(`volume.shout-${name}`);
      } finally {
        await closeGame();
      }
    });

    it("listens with its meter in the middle of the stage", async () => {
      await shoutIn("silent", () => document.querySelector(".shout-meter") !== null);
      try {
        const [root] = await boxes([".shout"]);
        expect(root, "the screen fills the stage").toEqual({ top: 0, left: 0, bottom: 0, right: 0 });
        await expectPicture("volume.shout-listening");
      } finally {
        await closeGame();
      }
    });
  });

  describe("Go fishing's phases", () => {
    const fishing = byId("network.fishing");
    const phaseIs = (wanted: string) => async () => (await gamePhase()) === wanted;
    const runToPhase = (wanted: string) => clock.runUntil(phaseIs(wanted), panelLimitMs);

    it("from the scan through a catch to the one that got away", async () => {
      await openGame(fishing, 201);
      try {
        // Still scanning: the picture of the game as it opens shows this phase.
        await clock.run(drawnAfterMs);
        expect(await gamePhase()).toBe("scanning");
        await runToPhase("fishing");
        await clock.run(drawnAfterMs);
        await expectPicture("network.fishing-fishing");

        // Reduced motion: the line goes down until the first secured fish bites.
        const pond = (await page.locator(".fishing").boundingBox())!;
        await input.move(pond.x + 40, pond.y + 30);
        await input.down();
        try {
          await runToPhase("landing");
          await expectPicture("network.fishing-landing");
        } finally {
          await input.up();
        }
        await input.move(2, 2);
        await runToPhase("asking");
        await clock.run(drawnAfterMs);
        await expectPicture("network.fishing-asking");

        await input.click(page.getByRole("button", { name: "Yes" }));
        await input.move(2, 2);
        await runToPhase("password");
        await input.type("short");
        expect(await page.locator(".fishing-input").inputValue()).toBe("short");
        await clock.run(drawnAfterMs);
        await expectPicture("network.fishing-password");

        await input.press("Enter");
        await runToPhase("joining");
        await expectPicture("network.fishing-joining");
        await runToPhase("escaped");
        await expectPicture("network.fishing-escaped");
      } finally {
        await closeGame();
      }
    });

    it("frozen over once the Wi-Fi is unplugged", async () => {
      const plug = byId("wifi.plug");
      await openGame(plug, 301);
      await runUntil(() => document.querySelector(".plug-status")?.textContent?.trim() === "connected");
      const svg = (await page.locator(".plug-svg").boundingBox())!;
      const transform = (await page.locator(".plug-svg > g:last-of-type").getAttribute("transform"))!;
      const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(transform)!;
      const at = { x: svg.x + Number(x), y: svg.y + Number(y) };
      await input.move(at.x, at.y);
      await input.down();
      for (const dx of [40, 80, 120, 160]) {
        await input.move(at.x - dx, at.y, { steps: 2 });
        await clock.run(frameMs * 3);
      }
      await runUntil(() => document.querySelector(".plug-status")?.textContent?.trim() === "disconnected");
      await input.up();
      await input.move(2, 2);
      // The flash ends and the rows come back with Wi-Fi off.
      await runUntil(
        () =>
          document.querySelector(".result-flash") === null &&
          [...document.querySelectorAll(".setting-row")].some(
            (row) =>
              row.textContent.startsWith("Wi-Fi") && row.querySelector(".setting-value")!.textContent.trim() === "off",
          ),
      );
      await animationsEnded();

      await openGame(fishing, 302);
      try {
        await clock.run(drawnAfterMs);
        expect(await gamePhase()).toBe("frozen");
        await expectPicture("network.fishing-frozen");
      } finally {
        await closeGame();
      }
    });
  });
});
