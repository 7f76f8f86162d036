// The backend inside the window shell: named native commands, with a private
// demonstration backend answering every setting that is not (or no longer)
// driven by the machine.
import { invoke } from "../shell/core";
import { DemoBackend } from "./demo";
import { allSimulated, capabilitiesFrom, clampPercent, isCommandError, JoinError } from "./shared";
import type { Backend, Capabilities, MemoryUsage, NetworkStatus, RunningApp, SettingKey, WifiNetwork } from "./types";

function describeFailure(error: unknown): unknown {
  return isCommandError(error) ? `${error.kind}: ${error.message}` : error;
}

export class NativeBackend implements Backend {
  private readonly simulatedFallback = new DemoBackend({ network: null, saved: [] });
  private capabilityCache: Capabilities | undefined;
  // Calls made while the first answer is on its way share its command.
  private pendingCapabilities: Promise<Capabilities> | undefined;
  // The answer of the command the page's start sent, taken by the first call.
  private firstAnswer: Promise<unknown> | undefined;

  constructor(firstAnswer?: Promise<unknown>) {
    this.firstAnswer = firstAnswer;
  }

  capabilities(): Promise<Capabilities> {
    if (this.capabilityCache) return Promise.resolve(this.capabilityCache);
    this.pendingCapabilities ??= (this.firstAnswer ?? invoke<unknown>("capabilities")).then(
      (answer) => (this.capabilityCache = capabilitiesFrom(answer)),
      () => (this.capabilityCache = allSimulated()),
    );
    this.firstAnswer = undefined;
    return this.pendingCapabilities;
  }

  private async isNative(setting: SettingKey): Promise<boolean> {
    const capabilities = await this.capabilities();
    return capabilities[setting] === "native";
  }

  private async callOrSimulate<T>(
    setting: SettingKey,
    command: string,
    args: Record<string, unknown> | undefined,
    fallback: () => Promise<T>,
  ): Promise<T> {
    if (!(await this.isNative(setting))) return fallback();
    try {
      return await invoke<T>(command, args);
    } catch (error) {
      console.warn(`[quibblepad] ${command} failed, falling back to simulated ${setting}:`, describeFailure(error));
      if (this.capabilityCache) {
        this.capabilityCache = { ...this.capabilityCache, [setting]: "simulated" };
      }
      return fallback();
    }
  }

  private async change(
    setting: SettingKey,
    command: string,
    args: Record<string, unknown>,
    fallback: () => Promise<void>,
  ): Promise<void> {
    await this.callOrSimulate<unknown>(setting, command, args, fallback);
  }

  getVolume(): Promise<number> {
    return this.callOrSimulate("volume", "get_volume", undefined, () => this.simulatedFallback.getVolume());
  }
  setVolume(value: number): Promise<void> {
    const clamped = clampPercent(value);
    return this.change("volume", "set_volume", { value: clamped }, () => this.simulatedFallback.setVolume(clamped));
  }
  getMuted(): Promise<boolean> {
    return this.callOrSimulate("mute", "get_muted", undefined, () => this.simulatedFallback.getMuted());
  }
  setMuted(muted: boolean): Promise<void> {
    return this.change("mute", "set_muted", { muted }, () => this.simulatedFallback.setMuted(muted));
  }
  getBrightness(): Promise<number> {
    return this.callOrSimulate("brightness", "get_brightness", undefined, () => this.simulatedFallback.getBrightness());
  }
  setBrightness(value: number): Promise<void> {
    const clamped = clampPercent(value);
    return this.change("brightness", "set_brightness", { value: clamped }, () =>
      this.simulatedFallback.setBrightness(clamped),
    );
  }
  getWifiState(): Promise<boolean> {
    return this.callOrSimulate("wifi", "get_wifi", undefined, () => this.simulatedFallback.getWifiState());
  }
  setWifiState(enabled: boolean): Promise<void> {
    return this.change("wifi", "set_wifi", { enabled }, () => this.simulatedFallback.setWifiState(enabled));
  }

  getNetwork(): Promise<NetworkStatus> {
    // The simulated machine has no hidden networks: no name means none joined.
    return this.callOrSimulate("network", "get_network", undefined, () => this.simulatedFallback.getNetwork());
  }

  scanNetworks(): Promise<WifiNetwork[]> {
    return this.callOrSimulate("network", "scan_networks", undefined, () => this.simulatedFallback.scanNetworks());
  }

  // A failed join is the game's to report: no warning, no downgrade, no fallback.
  async joinNetwork(ssid: string, password?: string): Promise<void> {
    if (!(await this.isNative("network"))) {
      return this.simulatedFallback.joinNetwork(ssid, password);
    }
    try {
      await invoke<unknown>("join_network", { ssid, password: password ?? null });
    } catch (error) {
      if (isCommandError(error) && error.kind === "join") throw new JoinError(error.message);
      throw error;
    }
  }

  getMemory(): Promise<MemoryUsage> {
    return this.callOrSimulate("memory", "get_memory", undefined, () => this.simulatedFallback.getMemory());
  }

  listApps(): Promise<RunningApp[]> {
    return this.callOrSimulate("memory", "list_apps", undefined, () => this.simulatedFallback.listApps());
  }

  // Like joining, a failure reaches the caller unchanged.
  async forceQuit(app: RunningApp): Promise<void> {
    if (!(await this.isNative("memory"))) return this.simulatedFallback.forceQuit(app);
    const { pid, kind, bundleId, startedAt, path } = app;
    await invoke<unknown>("force_quit", { pid, kind, bundleId, startedAt, path });
  }
}
