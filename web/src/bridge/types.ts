// The records the native commands answer with, and the interface every
// backend of the six settings offers.

export type SettingKey = "volume" | "mute" | "brightness" | "wifi" | "network" | "memory";

type Support = "native" | "simulated";

export type Capabilities = Record<SettingKey, Support>;

export interface NetworkStatus {
  ssid: string | null;
  hidden: boolean;
}

export interface WifiNetwork {
  ssid: string;
  secure: boolean;
  rssi: number;
  saved: boolean;
}

export interface MemoryUsage {
  used: number;
  total: number;
}

type AppKind = "app" | "process";

export interface RunningApp {
  pid: number;
  name: string;
  kind: AppKind;
  // Empty for a plain process.
  bundleId: string;
  path: string;
  // Microseconds since the UNIX epoch.
  startedAt: number;
  bytes: number;
}

export interface Backend {
  capabilities(): Promise<Capabilities>;
  getVolume(): Promise<number>;
  setVolume(value: number): Promise<void>;
  getMuted(): Promise<boolean>;
  setMuted(muted: boolean): Promise<void>;
  getBrightness(): Promise<number>;
  setBrightness(value: number): Promise<void>;
  getWifiState(): Promise<boolean>;
  setWifiState(enabled: boolean): Promise<void>;
  getNetwork(): Promise<NetworkStatus>;
  scanNetworks(): Promise<WifiNetwork[]>;
  // Rejects with a JoinError when the network cannot be joined.
  joinNetwork(ssid: string, password?: string): Promise<void>;
  getMemory(): Promise<MemoryUsage>;
  listApps(): Promise<RunningApp[]>;
  forceQuit(app: RunningApp): Promise<void>;
}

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
  // Turns launch at login off where it is on; never rejects.
  turnLoginItemOff(): Promise<void>;
}
