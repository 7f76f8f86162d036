// A stand-in for the page's host (src/bridge/host.ts) in the tests of the
// views: every call recorded in order, the answers set by the test. A view's
// test builds its page's parts with this as their host (test/pageParts.ts),
// or with the real native or demonstration host where the whole way to the
// shell double is the point.
import type { Host, LoginItemSwitch, ShareOutcome } from "../src/bridge/types";

export interface HostConfig {
  // What hasSeenWelcome answers.
  seenWelcome?: boolean;
  // What share answers.
  share?: ShareOutcome;
  // The login item readLoginItem shows; undefined: it shows nothing.
  loginItem?: boolean;
}

interface HostCall {
  name: keyof Host;
  args: unknown[];
}

interface PanelFit {
  content: HTMLElement;
  width: number;
  stopped: boolean;
}

export interface HostDouble extends Host {
  calls: HostCall[];
  // The names of the calls, in order.
  names(): (keyof Host)[];
  // Every fitPanel, in order, and whether its stop has been called.
  fits: PanelFit[];
  // The switch handed to the last turnLoginItem, for the test to drive.
  loginSwitch: LoginItemSwitch | undefined;
  // Shows the panel again, as the shell does, to every handler still on.
  panelOpened(): void;
  panelHandlers(): number;
  // Resolves once `check` holds, testing it after every call.
  until(check: () => boolean): Promise<void>;
}

export function hostDouble(config: HostConfig = {}): HostDouble {
  const calls: HostCall[] = [];
  const fits: PanelFit[] = [];
  const handlers = new Set<() => void>();
  let waiters: { check: () => boolean; resolve: () => void }[] = [];
  const notify = () => {
    waiters = waiters.filter((waiter) => {
      if (!waiter.check()) return true;
      waiter.resolve();
      return false;
    });
  };
  const record = (name: keyof Host, ...args: unknown[]) => {
    calls.push({ name, args });
    notify();
  };

  const double: HostDouble = {
    calls,
    names: () => calls.map((call) => call.name),
    fits,
    loginSwitch: undefined,
    panelOpened: () => {
      for (const handler of [...handlers]) handler();
    },
    panelHandlers: () => handlers.size,
    until: (check) =>
      new Promise<void>((resolve) => {
        if (check()) resolve();
        else waiters.push({ check, resolve });
      }),

    hidePanel: () => record("hidePanel"),
    openSettings: () => record("openSettings"),
    openPanel: () => record("openPanel"),
    showWelcome: () => record("showWelcome"),
    closeWelcome: () => record("closeWelcome"),
    fitPanel(content, width) {
      const fit = { content, width, stopped: false };
      fits.push(fit);
      record("fitPanel", content, width);
      return () => {
        fit.stopped = true;
        notify();
      };
    },
    onPanelOpened(handler) {
      const entry = () => handler();
      handlers.add(entry);
      record("onPanelOpened");
      return () => {
        handlers.delete(entry);
        notify();
      };
    },
    async hasSeenWelcome() {
      record("hasSeenWelcome");
      return config.seenWelcome ?? false;
    },
    async markWelcomeSeen() {
      record("markWelcomeSeen");
    },
    async openLink(url) {
      record("openLink", url);
    },
    async postJson(url, body) {
      record("postJson", url, body);
      return new Response(null, { status: 200 });
    },
    async share(url, anchor) {
      record("share", url, { left: anchor.left, top: anchor.top, width: anchor.width, height: anchor.height });
      return config.share ?? "offered";
    },
    readLoginItem(into) {
      record("readLoginItem");
      if (config.loginItem !== undefined) into.show(config.loginItem);
    },
    turnLoginItem(on, into) {
      double.loginSwitch = into;
      record("turnLoginItem", on);
    },
    async turnLoginItemOff() {
      record("turnLoginItemOff");
    },
  };
  return double;
}
