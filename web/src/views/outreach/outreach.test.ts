import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defaultSettings } from "../../stores/settings";
import { siteLinks, withCampaign } from "./links";
import { orderPromoProducts, promoProducts } from "./products";
import { isValidEmail, subscribeEmail } from "./signup";
import { distinctId, makeDistinctId, statsBody, statsEndpoint, statsProjectKey, track } from "./stats";
import { partsForEachTest } from "../../../test/pageParts";

// The parts of the page, new for each test.
const parts = partsForEachTest();

// The version the program is built with: the project's, in the top CMakeLists.txt.
const projectVersion = /^project\(\S+\s+VERSION\s+(\S+)/m.exec(
  readFileSync(resolve(import.meta.dirname, "../../../../CMakeLists.txt"), "utf8"),
)?.[1];

let fetchMock: ReturnType<typeof vi.fn>;

function answerWith(response: Response | Error) {
  fetchMock = vi.fn(() => (response instanceof Error ? Promise.reject(response) : Promise.resolve(response)));
  vi.stubGlobal("fetch", fetchMock);
}

beforeEach(() => {
  parts.page.settings.setState({ ...defaultSettings(), hydrated: true });
  answerWith(new Response(null, { status: 200 }));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const sentBody = (call = 0) => (fetchMock.mock.calls[call][1] as RequestInit).body as string;

describe("statistics", () => {
  it("writes the body with its keys in order and the event's own properties last", () => {
    const text = statsBody(
      "promo_click",
      { surface: "app_settings", position: 2 },
      new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)),
    );
    const body = JSON.parse(text);
    expect(Object.keys(body)).toEqual(["api_key", "event", "timestamp", "properties"]);
    expect(body.api_key).toBe(statsProjectKey);
    expect(body.event).toBe("promo_click");
    expect(body.timestamp).toBe("2026-01-02T03:04:05.006Z");
    expect(Object.entries(body.properties)).toEqual([
      ["distinct_id", distinctId],
      ["$process_person_profile", false],
      ["product_id", "quibblepad"],
      ["app_environment", "production"],
      ["app_version", projectVersion],
      ["tracking_version", "2026-09-15"],
      ["surface", "app_settings"],
      ["position", 2],
    ]);
  });

  it("builds the anonymous id from the random digits and the time in base 36", () => {
    expect(makeDistinctId(0.5, 36 ** 7)).toBe("qp-i10000000");
    expect(distinctId).toMatch(/^qp-[0-9a-z]{6,}$/);
  });

  it("uses a key placeholder of the vendor key's form when the build names none", () => {
    expect(statsProjectKey).toMatch(/^[a-z]{3}_[0-9A-Za-z]{44}$/);
  });

  it("takes the key from the build", async () => {
    vi.stubEnv("VITE_QP_STATS_KEY", "abc_key");
    vi.resetModules();
    const stats = await import("./stats");
    vi.unstubAllEnvs();
    expect(JSON.parse(stats.statsBody("promo_view", {})).api_key).toBe("abc_key");
  });

  it("posts one event as JSON, and nothing while statistics are off", async () => {
    track(parts.page, "promo_view", { surface: "app_welcome" });
    expect(fetchMock).toHaveBeenCalledTimes(1);
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe(statsEndpoint);
    expect(url).toBe("https://quibblepad.example/ingest/i/v0/e/");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ "content-type": "application/json" });
    expect(JSON.parse(sentBody()).properties.surface).toBe("app_welcome");
    parts.page.settings.setState({ shareStats: false });
    track(parts.page, "promo_view", { surface: "app_welcome" });
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it("swallows a failed send", async () => {
    answerWith(new TypeError("offline"));
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    expect(() => track(parts.page, "promo_view")).not.toThrow();
    await new Promise((resolve) => setImmediate(resolve));
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
  });
});

describe("links", () => {
  it.each([
    [
      "adds the campaign",
      "https://quibblepad.example/pebblecast",
      "https://quibblepad.example/pebblecast?utm_source=quibblepad&utm_medium=cross_promo&utm_campaign=cobbleway_network&utm_content=app_settings&source=quibblepad&source_surface=app_settings",
    ],
    [
      "keeps a utm value, replaces source",
      "https://x.example/?utm_source=mail&source=old&a=1",
      "https://x.example/?utm_source=mail&source=quibblepad&a=1&utm_medium=cross_promo&utm_campaign=cobbleway_network&utm_content=app_settings&source_surface=app_settings",
    ],
  ])("%s", (_label, url, want) => {
    expect(withCampaign(url, "app_settings")).toBe(want);
  });

  it("points the feedback page back at the product page", () => {
    expect(siteLinks.feedback).toBe(
      "https://quibblepad.example/feedback?source=quibblepad&from=https%3A%2F%2Fquibblepad.example%2Fquibblepad",
    );
    expect(siteLinks.tip).toBe("https://quibblepad.example/quibblepad#support");
  });
});

describe("product order", () => {
  const chrome = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/140.0 Safari/537.36";
  it.each([
    [
      "the shell's web view",
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15",
      ["pebblecast", "fernstep", "linewaiter", "gamboltown"],
    ],
    ["Chrome", chrome, ["pebblecast", "latchwise", "fernstep", "linewaiter"]],
    ["Edge", "Mozilla/5.0 AppleWebKit/537.36 Edg/140.0", ["pebblecast", "latchwise", "fernstep", "linewaiter"]],
    ["Opera", `${chrome} OPR/120.0`, ["pebblecast", "fernstep", "linewaiter", "gamboltown"]],
  ])("%s", (_label, agent, want) => {
    expect(orderPromoProducts(promoProducts, agent).map((p) => p.slug)).toEqual(want);
  });
});

describe("sign-up", () => {
  it.each([
    ["a@b.co", true],
    ["  a@b.co  ", true],
    ["ab.co", false],
    ["a@b", false],
    ["a b@c.de", false],
    ["a@@b.co", false],
    ["", false],
    [`${"a".repeat(248)}@b.com`, true],
    [`${"a".repeat(249)}@b.com`, false],
  ])("%j is valid: %s", (text, want) => {
    expect(isValidEmail(text)).toBe(want);
  });

  it("sends the welcome body trimmed and in lower case", async () => {
    expect(await subscribeEmail(parts.page.host, "  Me@Example.COM ")).toEqual({ ok: true });
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe("https://quibblepad.example/api/subscribe");
    expect(init.headers).toEqual({ "content-type": "application/json" });
    expect(sentBody()).toBe('{"email":"me@example.com","source":"quibblepad-app"}');
  });

  it("sends the card's body with its surface", async () => {
    await subscribeEmail(parts.page.host, "me@example.com", { kind: "promo", surface: "app_result_flash" });
    expect(sentBody()).toBe(
      '{"email":"me@example.com","source":"quibblepad","surface":"app_result_flash","via":"email"}',
    );
  });

  it.each([
    [200, true],
    [204, true],
    [299, true],
    [300, false],
    [304, false],
    [503, false],
  ])("counts an answer of %i as success: %s", async (status, ok) => {
    answerWith(new Response(null, { status }));
    expect((await subscribeEmail(parts.page.host, "me@example.com")).ok).toBe(ok);
  });

  it.each([
    ["an error text", new Response('{"error":"already on the list"}', { status: 409 }), "already on the list"],
    [
      "an error that is no text",
      new Response('{"error":5}', { status: 400 }),
      "that didn't go through — try again in a minute",
    ],
    ["an unreadable body", new Response("<html>", { status: 502 }), "that didn't go through — try again in a minute"],
    ["no connection", new TypeError("Failed to fetch"), "couldn't reach quibblepad.example — try again in a minute"],
  ])("answers %s with its message", async (_label, response, message) => {
    answerWith(response);
    expect(await subscribeEmail(parts.page.host, "me@example.com")).toEqual({ ok: false, message });
  });

  it.each(["nope", `${"a".repeat(249)}@b.com`])("refuses %j without a request", async (address) => {
    expect(await subscribeEmail(parts.page.host, address)).toEqual({
      ok: false,
      message: "that doesn't look like an email",
    });
    expect(fetchMock).not.toHaveBeenCalled();
  });
});
