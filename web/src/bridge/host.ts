// What the views ask of the program around their page: its windows, the
// links and posts that leave it, sharing, the welcome flag and the login
// item. The native host does it through the window shell; the demonstration
// host does what a browser tab can. The page takes one, chosen once by the
// same test as its backend, and no view asks which.
import { dragRegionAttribute, isNativeShell } from "../shell/core";
import { demoHost } from "./demoHost";
import { nativeHost } from "./nativeHost";

// "copied": the link is on the clipboard; "offered": a share picker or sheet
// took it (or was dismissed); "failed": nothing happened.
export type ShareOutcome = "copied" | "offered" | "failed";

// In CSS pixels from the top left of the window's content.
export interface ShareAnchor {
  left: number;
  top: number;
  width: number;
  height: number;
}

// The launch-at-login switch as the host drives it: the state to store and
// draw, and whether it waits on the login item meanwhile.
export interface LoginItemSwitch {
  show(on: boolean): void;
  busy(busy: boolean): void;
}

// The window calls never reject and never throw: a window that does not
// answer changes nothing else.
export interface Host {
  hidePanel(): void;
  openSettings(): void;
  openPanel(): void;
  showWelcome(): void;
  closeWelcome(): void;
  // Keeps the panel window as tall as `content` at `width`; returns the stop.
  fitPanel(content: HTMLElement, width: number): () => void;
  // Calls `handler` at every showing of the panel; returns the stop.
  onPanelOpened(handler: () => void): () => void;

  // Never rejects.
  hasSeenWelcome(): Promise<boolean>;
  markWelcomeSeen(): Promise<void>;

  // Opens the URL outside the program; never rejects.
  openLink(url: string): Promise<void>;
  // A JSON POST to the maker's service.
  postJson(url: string, body: string): Promise<Response>;
  share(url: string, anchor: ShareAnchor): Promise<ShareOutcome>;

  // Shows the machine's login item on the switch (where there is one).
  readLoginItem(into: LoginItemSwitch): void;
  // Turns launch at login on or off and shows the outcome on the switch.
  turnLoginItem(on: boolean, into: LoginItemSwitch): void;
}

let host: Host | undefined;

export function getHost(): Host {
  host ??= isNativeShell() ? nativeHost : demoHost;
  return host;
}

// Spread on an element to let pressing it move its window (inside the shell;
// a browser ignores the mark).
export const windowDragArea: Readonly<Record<string, string>> = { [dragRegionAttribute]: "" };
