import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installSimulatedShell, type InstalledShell } from "../../../test/shellDouble";
import { untilDom } from "../../../test/until";
import { defaultSettings, useSettingsStore } from "../../stores/settings";
import { WelcomeView } from "../WelcomeView";
import { hasLegacyTutorialFlag, hasSeenWelcome, markWelcomeSeen } from "./welcomeFlag";

let shell: InstalledShell | undefined;
let fetchMock: ReturnType<typeof vi.fn>;

const envelope = (state: unknown) => JSON.stringify({ state, version: 0 });

beforeEach(() => {
  localStorage.clear();
  useSettingsStore.setState({ ...defaultSettings(), hydrated: true, shareStats: false });
  fetchMock = vi.fn(() => Promise.resolve(new Response(null, { status: 200 })));
  vi.stubGlobal("fetch", fetchMock);
});

afterEach(() => {
  cleanup();
  shell?.uninstall();
  shell = undefined;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

// Lets every promise chain that is already under way run to its end: none of
// them waits on a timer, so all have settled before a zero timeout fires.
const settled = () => act(() => new Promise<void>((done) => setTimeout(done, 0)));

const own = (s: InstalledShell) => s.commands().filter((c) => !c.startsWith("plugin:"));

describe("the welcome flag", () => {
  it.each([
    [envelope({ tutorialSeen: true }), true],
    [envelope({ tutorialSeen: "true" }), false],
    [envelope({ soundsEnabled: true }), false],
    [JSON.stringify({ tutorialSeen: true }), false],
    ["{not json", false],
    [{ state: { tutorialSeen: true } }, false],
    [undefined, false],
  ])("legacy flag of %j is %s", (value, want) => {
    expect(hasLegacyTutorialFlag(value)).toBe(want);
  });

  it.each([
    ["an empty file", {}, false],
    ["welcomeSeen true", { welcomeSeen: true }, true],
    ["welcomeSeen as the text true", { welcomeSeen: "true" }, false],
    ["a legacy tutorial flag", { settings: envelope({ tutorialSeen: true }) }, true],
  ])("inside the shell, %s counts as seen: %s", async (_label, file, want) => {
    shell = installSimulatedShell({ files: { "quibblepad.json": file } });
    expect(await hasSeenWelcome()).toBe(want);
  });

  it("inside the shell, an unreadable store counts as not seen and a failed write is ignored", async () => {
    shell = installSimulatedShell({ refuse: ["plugin:store|load"] });
    expect(await hasSeenWelcome()).toBe(false);
    await expect(markWelcomeSeen()).resolves.toBeUndefined();
  });

  it("inside the shell, marking saves true in the file and tells no window", async () => {
    shell = installSimulatedShell();
    await markWelcomeSeen();
    expect(shell.files["quibblepad.json"]).toEqual({ welcomeSeen: true });
    expect(shell.emitted).toEqual([]);
  });

  it.each([
    ["true", true],
    ["1", false],
    [null, false],
  ])("in a browser, local storage %j counts as seen: %s", async (text, want) => {
    if (text !== null) localStorage.setItem("welcomeSeen", text);
    expect(await hasSeenWelcome()).toBe(want);
  });

  it("in a browser, marking writes the text true", async () => {
    await markWelcomeSeen();
    expect(localStorage.getItem("welcomeSeen")).toBe("true");
  });
});

describe("the first-run decision", () => {
  it("shows the welcome once and records it, also under strict mode", async () => {
    shell = installSimulatedShell({ answers: { show_welcome: {}, close_welcome: {} } });
    render(
      <StrictMode>
        <WelcomeView />
      </StrictMode>,
    );
    await shell.until(() => shell!.files["quibblepad.json"]?.welcomeSeen === true);
    expect(own(shell)).toEqual(["show_welcome"]);
  });

  it("keeps the window hidden when the welcome was seen", async () => {
    shell = installSimulatedShell({
      answers: { show_welcome: {}, close_welcome: {} },
      files: { "quibblepad.json": { welcomeSeen: true } },
    });
    render(<WelcomeView />);
    await shell.until(() => shell!.commands().includes("close_welcome"));
    expect(own(shell)).toEqual(["close_welcome"]);
  });

  it("records the welcome even when showing fails", async () => {
    shell = installSimulatedShell({ answers: { show_welcome: { error: "no window" } } });
    render(<WelcomeView />);
    await shell.until(() => shell!.files["quibblepad.json"]?.welcomeSeen === true);
  });
});

describe("WelcomeView", () => {
  it("draws the menu bar with its four rows and opens the panel", async () => {
    shell = installSimulatedShell({ answers: { show_welcome: {}, open_panel: {} } });
    render(<WelcomeView />);
    const rows = [...document.querySelectorAll(".welcome-row")].map((row) => [
      row.querySelector(".welcome-row-label")?.textContent,
      row.querySelector(".welcome-row-value")?.textContent,
      row.querySelectorAll("svg.welcome-row-icon").length,
    ]);
    expect(rows).toEqual([
      ["Volume", "6", 1],
      ["Mute", "off", 1],
      ["Brightness", "89", 1],
      ["Wi-Fi", "on", 1],
    ]);
    expect(document.querySelector(".welcome-stage")).toHaveAttribute("aria-hidden", "true");
    expect(document.querySelector(".welcome-clock")).toHaveTextContent("Mon 10:09 AM");
    fireEvent.click(screen.getByRole("button", { name: "Open Quibblepad" }));
    await shell.until(() => shell!.commands().includes("open_panel"));
  });

  it("refuses an address without an at sign, selects it, and goes back with never mind", async () => {
    render(<WelcomeView />);
    fireEvent.click(screen.getByRole("button", { name: "sign up for new releases" }));
    const field = screen.getByLabelText("Email address") as HTMLInputElement;
    expect(field).toHaveFocus();
    fireEvent.change(field, { target: { value: "nobody.example.com" } });
    // An e-mail field has no selection offsets to read; its select() is the sign.
    const select = vi.spyOn(field, "select");
    fireEvent.click(screen.getByRole("button", { name: "keep me posted" }));
    await untilDom(() => screen.queryByRole("alert") !== null);
    expect(screen.getByRole("alert")).toHaveTextContent("that doesn't look like an email");
    expect(document.querySelector(".welcome-consent")).toBeNull();
    await act(async () => {});
    expect(field).toHaveFocus();
    expect(select).toHaveBeenCalledTimes(1);
    expect(field.value).toBe("nobody.example.com");
    expect(fetchMock).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "never mind" }));
    expect(screen.getByRole("button", { name: "sign up for new releases" })).toBeInTheDocument();
  });

  it("disables the form while sending, ignores a second submit, and comes back after done", async () => {
    let answer!: (response: Response) => void;
    fetchMock.mockImplementation(() => new Promise<Response>((resolve) => (answer = resolve)));
    render(<WelcomeView />);
    fireEvent.click(screen.getByRole("button", { name: "sign up for new releases" }));
    const field = screen.getByLabelText("Email address");
    fireEvent.change(field, { target: { value: "Me@Example.com" } });
    fireEvent.submit(field.closest("form")!);
    fireEvent.submit(field.closest("form")!);
    expect(field).toBeDisabled();
    expect(screen.getByRole("button", { name: "sending" })).toBeDisabled();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect((fetchMock.mock.calls[0][1] as RequestInit).body).toBe('{"email":"me@example.com","source":"quibblepad-app"}');
    await act(async () => answer(new Response(null, { status: 200 })));
    await untilDom(() => screen.queryByText(/you're on the list\./) !== null);
    fireEvent.click(screen.getByRole("button", { name: "back" }));
    expect(screen.getByRole("button", { name: "Share Quibblepad" })).toBeInTheDocument();
  });
});

describe("ShareButton", () => {
  it("opens the system picker at the button inside the shell", async () => {
    shell = installSimulatedShell({ answers: { share_link: {} } });
    render(<WelcomeView />);
    fireEvent.click(screen.getByRole("button", { name: "Share Quibblepad" }));
    await shell.until(() => shell!.commands().includes("share_link"));
    const call = shell.calls.find((c) => c.cmd === "share_link")!;
    expect(call.args).toEqual({ url: "https://quibblepad.example/quibblepad", x: 0, y: 0, width: 0, height: 0 });
    expect(screen.getByRole("button", { name: "Share Quibblepad" })).not.toHaveAttribute("data-copied");
  });

  it("puts the address on the shell's clipboard when the shell's share fails, and shows copied for 1.5 s", async () => {
    // The engine's own clipboard is not the one to use inside the shell.
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    shell = installSimulatedShell({ answers: { share_link: { error: "no share picker on this system" } } });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await untilDom(() => button.getAttribute("data-copied") === "true");
    expect(shell.state.clipboard).toBe("https://quibblepad.example/quibblepad");
    expect(shell.commands().filter((c) => c === "share_link" || c.startsWith("plugin:clipboard"))).toEqual([
      "share_link",
      "plugin:clipboard|write_text",
    ]);
    expect(writeText).not.toHaveBeenCalled();
    expect(button).toHaveTextContent("copied");
    act(() => vi.advanceTimersByTime(1499));
    expect(button).toHaveAttribute("data-copied", "true");
    act(() => vi.advanceTimersByTime(1));
    expect(button).not.toHaveAttribute("data-copied");
  });

  it("shows no mark when the shell's clipboard refuses the address", async () => {
    shell = installSimulatedShell({
      answers: { share_link: { error: "no share picker on this system" } },
      refuse: ["plugin:clipboard|write_text"],
    });
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await shell.until(() => shell!.answered.includes("plugin:clipboard|write_text"));
    await settled();
    expect(shell.state.clipboard).toBeNull();
    expect(button).not.toHaveAttribute("data-copied");
  });

  it.each([
    ["a clipboard that takes it", () => Promise.resolve(), true],
    ["a clipboard that refuses it", () => Promise.reject(new DOMException("refused", "NotAllowedError")), false],
  ])("copies in a browser without a share sheet, to %s", async (_name, write, marked) => {
    const writeText = vi.fn(write);
    vi.stubGlobal("navigator", { ...navigator, share: undefined, clipboard: { writeText } });
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await settled();
    expect(writeText).toHaveBeenCalledWith("https://quibblepad.example/quibblepad");
    expect(button.getAttribute("data-copied")).toBe(marked ? "true" : null);
  });

  it("uses the browser's share sheet where there is one and never shows copied", async () => {
    const share = vi.fn(() => Promise.reject(new DOMException("cancelled", "AbortError")));
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal("navigator", { ...navigator, share, clipboard: { writeText } });
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await act(async () => {});
    expect(share).toHaveBeenCalledWith({ url: "https://quibblepad.example/quibblepad" });
    expect(writeText).not.toHaveBeenCalled();
    expect(button).not.toHaveAttribute("data-copied");
  });
});
