import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import { demoHost } from "../../bridge/demoHost";
import type { Host } from "../../bridge/types";
import { nativeHost } from "../../bridge/nativeHost";
import { hostDouble } from "../../../test/hostDouble";
import { installSimulatedShell, type InstalledShell } from "../../../test/shellDouble";
import { untilDom } from "../../../test/until";
import { defaultSettings } from "../../stores/settings";
import { WelcomeView } from "../WelcomeView";
import { hostOf, partsForEachTest } from "../../../test/pageParts";

// The parts of the page and of its panel, new for each test.
const parts = partsForEachTest(() => ({ page: { host: hostOf(() => host) } }));
const { render } = parts;

let host: Host = demoHost;

let shell: InstalledShell | undefined;
let fetchMock: Mock<(url: string, init?: RequestInit) => Promise<Response>>;

beforeEach(() => {
  host = demoHost;
  localStorage.clear();
  parts.page.settings.setState({ ...defaultSettings(), hydrated: true, shareStats: false });
  fetchMock = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(() =>
    Promise.resolve(new Response(null, { status: 200 })),
  );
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
const welcomeCalls = (names: string[]) => names.filter((name) => /Welcome/.test(name));

describe("the first-run decision", () => {
  it("shows the welcome once and records it, also under strict mode", async () => {
    const double = (host = hostDouble({ seenWelcome: false }));
    render(
      <StrictMode>
        <WelcomeView />
      </StrictMode>,
    );
    await double.until(() => double.names().includes("markWelcomeSeen"));
    await settled();
    expect(welcomeCalls(double.names())).toEqual(["hasSeenWelcome", "showWelcome", "markWelcomeSeen"]);
  });

  it("keeps the window hidden when the welcome was seen", async () => {
    const double = (host = hostDouble({ seenWelcome: true }));
    render(<WelcomeView />);
    await double.until(() => double.names().includes("closeWelcome"));
    await settled();
    expect(welcomeCalls(double.names())).toEqual(["hasSeenWelcome", "closeWelcome"]);
  });

  // The whole way to the shell's store file.
  it("records the welcome even when showing fails", async () => {
    shell = installSimulatedShell({ answers: { show_welcome: { error: "no window" } } });
    host = nativeHost;
    render(<WelcomeView />);
    await shell.until(() => shell!.files["quibblepad.json"]?.welcomeSeen === true);
    expect(own(shell)).toEqual(["show_welcome"]);
  });
});

describe("WelcomeView", () => {
  it("draws the menu bar with its four rows and opens the panel", async () => {
    const double = (host = hostDouble());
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
    expect(double.names().filter((name) => name === "openPanel")).toEqual(["openPanel"]);
  });

  it("refuses an address without an at sign, selects it, and goes back with never mind", async () => {
    render(<WelcomeView />);
    fireEvent.click(screen.getByRole("button", { name: "sign up for new releases" }));
    const field = screen.getByLabelText<HTMLInputElement>("Email address");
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
    expect((fetchMock.mock.calls[0][1] as RequestInit).body).toBe(
      '{"email":"me@example.com","source":"quibblepad-app"}',
    );
    await act(async () => answer(new Response(null, { status: 200 })));
    await untilDom(() => screen.queryByText(/you're on the list\./) !== null);
    fireEvent.click(screen.getByRole("button", { name: "back" }));
    expect(screen.getByRole("button", { name: "Share Quibblepad" })).toBeInTheDocument();
  });
});

describe("ShareButton", () => {
  it("hands the product page and the button's place to the host, and shows no mark when a picker took it", async () => {
    const double = (host = hostDouble({ share: "offered" }));
    render(<WelcomeView />);
    fireEvent.click(screen.getByRole("button", { name: "Share Quibblepad" }));
    await double.until(() => double.names().includes("share"));
    await settled();
    const call = double.calls.find((c) => c.name === "share")!;
    expect(call.args).toEqual(["https://quibblepad.example/quibblepad", { left: 0, top: 0, width: 0, height: 0 }]);
    expect(screen.getByRole("button", { name: "Share Quibblepad" })).not.toHaveAttribute("data-copied");
  });

  it("shows copied for 1.5 s when the host put the address on the clipboard", async () => {
    host = hostDouble({ share: "copied" });
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await untilDom(() => button.getAttribute("data-copied") === "true");
    expect(button).toHaveTextContent("copied");
    act(() => {
      vi.advanceTimersByTime(1499);
    });
    expect(button).toHaveAttribute("data-copied", "true");
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(button).not.toHaveAttribute("data-copied");
  });

  it("starts the 1.5 s again at a copy while the mark shows", async () => {
    const double = (host = hostDouble({ share: "copied" }));
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await untilDom(() => button.getAttribute("data-copied") === "true");
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    fireEvent.click(button);
    await double.until(() => double.names().filter((name) => name === "share").length === 2);
    await act(async () => {});
    act(() => {
      vi.advanceTimersByTime(1499);
    });
    expect(button).toHaveAttribute("data-copied", "true");
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(button).not.toHaveAttribute("data-copied");
  });

  it("shows no mark when sharing failed", async () => {
    const double = (host = hostDouble({ share: "failed" }));
    render(<WelcomeView />);
    const button = screen.getByRole("button", { name: "Share Quibblepad" });
    fireEvent.click(button);
    await double.until(() => double.names().includes("share"));
    await settled();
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
