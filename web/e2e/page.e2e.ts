import { afterAll, describe, expect, it } from "vitest";
import { closeHarness, computedStyle, framesPass, openPage } from "./harness";
import { frameMs, holdFrames } from "./pageClock";

afterAll(closeHarness);

const envelope = (state: unknown, version = 0) => JSON.stringify({ state, version });

describe("the page document", () => {
  it("is one module script and one stylesheet from /assets/ with an empty root", async () => {
    const opened = await openPage("", { waitForLoad: true });
    const facts = await opened.page.evaluate(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      charset: document.characterSet,
      viewport: document.querySelector('meta[name="viewport"]')?.getAttribute("content"),
      scripts: [...document.querySelectorAll("script")].map((s) => [s.type, new URL(s.src).pathname]),
      sheets: [...document.querySelectorAll('link[rel="stylesheet"]')].map(
        (l) => new URL((l as HTMLLinkElement).href).pathname,
      ),
      bodyChildren: [...document.body.children].filter((e) => e.tagName !== "SCRIPT").map((e) => e.id),
    }));
    expect(facts.lang).toBe("en");
    expect(facts.title).toBe("Quibblepad");
    expect(facts.charset).toBe("UTF-8");
    expect(facts.viewport).toBe("width=device-width, initial-scale=1.0");
    expect(facts.scripts).toHaveLength(1);
    expect(facts.scripts[0][0]).toBe("module");
    expect(facts.scripts[0][1]).toMatch(/^\/assets\/[^/]+\.js$/);
    expect(facts.sheets).toHaveLength(1);
    expect(facts.sheets[0]).toMatch(/^\/assets\/[^/]+\.css$/);
    expect(facts.bodyChildren).toEqual(["root"]);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

describe("view choice", () => {
  it.each(["", "?window=panel", "?window=", "?window=Welcome", "?window=panel&window=settings"])(
    "%s shows the panel",
    async (query) => {
      const opened = await openPage(query);
      await opened.page.locator("#root .panel-root").waitFor();
      expect(opened.pageErrors).toEqual([]);
      await opened.close();
    },
  );

  it.each([
    ["?window=settings", ".settings"],
    ["?window=welcome", ".welcome"],
    ["?window=welcome&window=panel", ".welcome"],
  ])("%s does not show the panel", async (query, view) => {
    const opened = await openPage(query);
    // The view it shows instead has drawn, and a frame after it.
    await opened.page.locator(`#root ${view}`).waitFor();
    await framesPass(opened.page, 2);
    expect(await opened.page.locator(".panel-root").count()).toBe(0);
    expect(opened.pageErrors).toEqual([]);
    await opened.close();
  });
});

// Notes, when the page first puts anything into #root, whether the shell
// double had answered the store's read by then.
const watchRootFilled = `(() => {
  const observer = new MutationObserver(() => {
    const root = document.getElementById("root");
    if (!root || root.childNodes.length === 0) return;
    observer.disconnect();
    window.__rootFilled = {
      storeAnswered: window.__QUIBBLEPAD_TEST_SHELL__.answered.includes("plugin:store|get"),
    };
  });
  observer.observe(document, { childList: true, subtree: true });
})();`;

describe("before the settings are read", () => {
  it("shows nothing at all until the store answers", async () => {
    const opened = await openPage("", {
      shellDouble: { delays: { "plugin:store|get": 1500 } },
    });
    await opened.page.addInitScript({ content: watchRootFilled });
    await opened.page.reload();
    await opened.page.locator("#root .panel-root").waitFor();
    expect(await opened.page.evaluate(() => (window as unknown as { __rootFilled: unknown }).__rootFilled)).toEqual({
      storeAnswered: true,
    });
    const record = await opened.shell();
    expect(record.calls.map((c) => c.cmd)).toContain("plugin:store|get");
    await opened.close();
  });

  it.each([
    ["a text that is not JSON", "{oops"],
    ["another version", envelope({ soundsEnabled: true }, 3)],
    ["fields of the wrong type", envelope({ soundsEnabled: "yes", gameWeights: [1] })],
  ])("still renders with %s stored, and leaves the text until the next save", async (_, text) => {
    const opened = await openPage("", { localStorage: { settings: text, progress: text } });
    await opened.page.locator("#root .panel-root").waitFor();
    expect(opened.pageErrors).toEqual([]);
    expect(await opened.page.evaluate(() => localStorage.getItem("settings"))).toBe(text);
    await opened.close();
  });
});

describe("appearance", () => {
  it.each([
    ["light", { paper: "#fff", ink: "#000", g5: "#404040", body: "rgb(0, 0, 0)", card: "rgb(255, 255, 255)" }],
    ["dark", { paper: "#0a0a0a", ink: "#fff", g5: "#c8c8c8", body: "rgb(255, 255, 255)", card: "rgb(10, 10, 10)" }],
  ] as const)("%s appearance paints with its tokens", async (scheme, expected) => {
    const opened = await openPage("", { colorScheme: scheme });
    const page = opened.page;
    await page.locator(".panel").waitFor();
    expect(await computedStyle(page, ":root", "--paper")).toBe(expected.paper);
    expect(await computedStyle(page, ":root", "--ink")).toBe(expected.ink);
    expect(await computedStyle(page, ":root", "--g5")).toBe(expected.g5);
    expect(await computedStyle(page, "body", "color")).toBe(expected.body);
    expect(await computedStyle(page, ".panel", "background-color")).toBe(expected.card);
    // The page itself stays transparent so that only the card shows.
    expect(await computedStyle(page, "body", "background-color")).toBe("rgba(0, 0, 0, 0)");
    await opened.close();
  });

  it("switches to the dark tokens at once when the system does", async () => {
    const opened = await openPage("", { colorScheme: "light" });
    await opened.page.locator(".panel").waitFor();
    await opened.page.emulateMedia({ colorScheme: "dark" });
    expect(await computedStyle(opened.page, ".panel", "background-color")).toBe("rgb(10, 10, 10)");
    await opened.close();
  });

  it("keeps the card at least 254 px tall with its 12 px corners", async () => {
    const opened = await openPage("");
    await opened.page.locator(".panel").waitFor();
    expect(await computedStyle(opened.page, ".panel", "min-height")).toBe("254px");
    expect(await computedStyle(opened.page, ".panel", "border-top-left-radius")).toBe("12px");
    const box = await opened.page.locator(".panel").boundingBox();
    expect(box?.height).toBeGreaterThanOrEqual(254);
    await opened.close();
  });
});

describe("reduced motion", () => {
  // Elements of the shared controls, placed by the test so the rules can be read.
  async function controls(reducedMotion: "reduce" | "no-preference") {
    const opened = await openPage("", { reducedMotion });
    await opened.page.locator(".panel").waitFor();
    return {
      opened,
      durations: await opened.page.evaluate(() => {
        const host = document.createElement("div");
        host.innerHTML =
          '<button class="switch" data-on="true"></button><span class="status-legend">x</span>' +
          '<span class="setting-name">Volume</span>';
        document.body.append(host);
        const knob = getComputedStyle(host.querySelector(".switch")!, "::after");
        return {
          knob: knob.transitionDuration,
          track: getComputedStyle(host.querySelector(".switch")!).transitionDuration,
          legend: getComputedStyle(host.querySelector(".status-legend")!).transitionDuration,
          name: getComputedStyle(host.querySelector(".setting-name")!).transitionDuration,
        };
      }),
    };
  }

  it("keeps the declared transitions without the preference", async () => {
    const { opened, durations } = await controls("no-preference");
    expect(durations).toEqual({ knob: "0.22s, 0.14s", track: "0.14s", legend: "0.16s", name: "0.14s" });
    await opened.close();
  });

  it("shortens every transition to almost nothing with it", async () => {
    const { opened, durations } = await controls("reduce");
    for (const value of Object.values(durations)) {
      for (const part of value.split(",")) expect(parseFloat(part)).toBeLessThanOrEqual(0.000001);
    }
    await opened.close();
  });
});

describe("the held page clock", () => {
  it("runs what a frame set off, task after task, before the frame's step returns", async () => {
    const { page } = await openPage("");
    const clock = await holdFrames(page);
    await page.evaluate(() => {
      // Four hops, each a message task of its own that changes the document,
      // as a render an effect asks for follows the render that ran it.
      const hop = (left: number) => {
        if (left === 0) {
          document.body.dataset.relayed = "all";
          return;
        }
        document.body.dataset.relayed = String(left);
        const channel = new MessageChannel();
        channel.port1.onmessage = () => hop(left - 1);
        channel.port2.postMessage(null);
      };
      requestAnimationFrame(() => hop(4));
    });
    await clock.run(frameMs);
    expect(await page.evaluate(() => document.body.dataset.relayed)).toBe("all");
  });
});
