import { afterEach, describe, expect, it, vi } from "vitest";
import { demoHost } from "./demoHost";
import type { LoginItemSwitch } from "./types";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the demonstration host", () => {
  it("opens the settings page in a new tab and has no window to hide, show or fit", () => {
    const open = vi.fn(() => null);
    vi.stubGlobal("open", open);
    demoHost.hidePanel();
    demoHost.openPanel();
    demoHost.showWelcome();
    demoHost.closeWelcome();
    demoHost.fitPanel(document.createElement("div"), 380)();
    demoHost.onPanelOpened(() => {})();
    expect(open).not.toHaveBeenCalled();
    demoHost.openSettings();
    expect(open.mock.calls).toEqual([["?window=settings", "_blank"]]);
  });

  it("opens a link in a new tab in the click's own turn, and one the browser refuses resolves all the same", async () => {
    const open = vi.fn(() => {
      throw new DOMException("blocked", "SecurityError");
    });
    vi.stubGlobal("open", open);
    const opened = demoHost.openLink("https://quibblepad.example/terms");
    expect(open.mock.calls).toEqual([["https://quibblepad.example/terms", "_blank", "noopener,noreferrer"]]);
    await expect(opened).resolves.toBeUndefined();
  });

  it("posts JSON with the browser's fetch, in the call's own turn", async () => {
    const answer = new Response(null, { status: 204 });
    const fetchMock = vi.fn(() => Promise.resolve(answer));
    vi.stubGlobal("fetch", fetchMock);
    const posted = demoHost.postJson("https://quibblepad.example/api/subscribe", '{"email":"a@b.example"}');
    expect(fetchMock.mock.calls).toEqual([
      [
        "https://quibblepad.example/api/subscribe",
        { method: "POST", headers: { "content-type": "application/json" }, body: '{"email":"a@b.example"}' },
      ],
    ]);
    expect(await posted).toBe(answer);
  });

  it("flips the launch switch at once and reads no login item", () => {
    const seen: string[] = [];
    const into: LoginItemSwitch = { show: (on) => seen.push(`show ${on}`), busy: (busy) => seen.push(`busy ${busy}`) };
    demoHost.readLoginItem(into);
    demoHost.turnLoginItem(true, into);
    expect(seen).toEqual(["show true"]);
  });
});
