// A stand-in for the window shell as a page sees it: the global object
// window.__QUIBBLEPAD__ with the program's commands answered from a table, the
// event, store, launch-at-login and clipboard modules simulated in memory, and
// a record of every call, emission and saved file.
//
// `simulatedShell` is self-contained on purpose (no imports, no outside
// names), so the browser harness can inject its source text into a page.
import type { ShellGlobal } from "../src/shell/core";

// How one command answers: with a result, or by rejecting with `error`
// (a CommandError record {kind, message}, a plain text, ...).
export interface ShellAnswer {
  result?: unknown;
  error?: unknown;
  delayMs?: number;
}

// Answers every call in place of the tables below; a thrown value becomes the
// call's rejection (an Error as its message, as the shell rejects with JSON).
// Only for tests in this process: it cannot travel into a browser page.
type Responder = (cmd: string, args: Record<string, unknown>) => unknown;

export interface ShellConfig {
  respond?: Responder;
  // The program's own commands ("capabilities", "get_volume", ...). A command
  // without an entry rejects with a plain text, as the shell does for an
  // unknown name.
  answers?: Record<string, ShellAnswer>;
  // Saved store files at start: file name -> key -> JSON value.
  files?: Record<string, Record<string, unknown>>;
  loginItem?: boolean;
  // Full command names ("plugin:store|load", "plugin:event|listen", ...)
  // that the shell refuses.
  refuse?: string[];
  // Milliseconds by which any command (plugin ones included) answers late.
  delays?: Record<string, number>;
}

interface ShellRecordedCall {
  cmd: string;
  args: Record<string, unknown>;
}

export interface SimulatedShell {
  shell: ShellGlobal;
  calls: ShellRecordedCall[];
  emitted: { event: string; payload: unknown }[];
  // The store files as last saved.
  files: Record<string, Record<string, unknown>>;
  // The stores' values in memory, saved or not.
  values: Record<string, Record<string, unknown>>;
  // The text last written to the clipboard, null before any.
  state: { loginItem: boolean; clipboard: string | null };
  config: Required<Omit<ShellConfig, "respond">> & Pick<ShellConfig, "respond">;
  commands(): string[];
  // Names of the commands that have answered (resolved or rejected), in order.
  answered: string[];
  // Every event a page handler was registered for, in order.
  registered: string[];
  // Resolves once `check` holds, testing it after every call, answer,
  // emission and listener change of this shell (no deadline of its own).
  until(check: () => boolean): Promise<void>;
  // Delivers an event to this page as the native side does.
  dispatch(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
}

export function simulatedShell(input: ShellConfig = {}): SimulatedShell {
  const clone = <T>(value: T): T => (value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T));
  const config = {
    respond: input.respond,
    answers: input.answers ?? {},
    files: input.files ?? {},
    loginItem: input.loginItem ?? false,
    refuse: input.refuse ?? [],
    delays: input.delays ?? {},
  };
  const files: Record<string, Record<string, unknown>> = clone(config.files);
  const values: Record<string, Record<string, unknown>> = clone(config.files);
  const handles: string[] = [];
  const listeners: Record<string, ((payload: unknown) => void)[]> = {};
  const calls: ShellRecordedCall[] = [];
  const emitted: { event: string; payload: unknown }[] = [];
  const state = { loginItem: config.loginItem, clipboard: null as string | null };
  const answered: string[] = [];
  const registered: string[] = [];
  let waiters: { check: () => boolean; resolve: () => void }[] = [];
  const notify = () => {
    waiters = waiters.filter((waiter) => {
      if (!waiter.check()) return true;
      waiter.resolve();
      return false;
    });
  };
  const until = (check: () => boolean) =>
    new Promise<void>((resolve) => {
      if (check()) resolve();
      else waiters.push({ check, resolve });
    });

  const dispatch = (event: string, payload?: unknown) => {
    for (const handler of [...(listeners[event] ?? [])]) handler(clone(payload ?? null));
    notify();
  };

  const pathOf = (args: Record<string, unknown>): string => {
    const path = handles[Number(args.rid) - 1];
    if (path === undefined) throw "store not found";
    return path;
  };
  const fileOf = (args: Record<string, unknown>): Record<string, unknown> => (values[pathOf(args)] ??= {});

  const plugin = (cmd: string, args: Record<string, unknown>): unknown => {
    const key = String(args.key);
    switch (cmd) {
      case "plugin:event|listen":
      case "plugin:event|unlisten":
        return null;
      case "plugin:event|emit":
      case "plugin:event|emit_to": {
        const event = String(args.event);
        emitted.push({ event, payload: args.payload ?? null });
        // The native side answers first and delivers afterwards.
        setTimeout(() => dispatch(event, args.payload ?? null), 0);
        return null;
      }
      case "plugin:store|load": {
        const path = String(args.path);
        let rid = handles.indexOf(path) + 1;
        if (rid === 0) rid = handles.push(path);
        values[path] ??= {};
        return rid;
      }
      case "plugin:store|get": {
        const file = fileOf(args);
        return key in file ? { exists: true, value: file[key] } : { exists: false };
      }
      case "plugin:store|set":
        fileOf(args)[key] = args.value;
        return null;
      case "plugin:store|delete": {
        const file = fileOf(args);
        const had = key in file;
        delete file[key];
        return had;
      }
      case "plugin:store|has":
        return key in fileOf(args);
      case "plugin:store|keys":
        return Object.keys(fileOf(args));
      case "plugin:store|save": {
        const path = pathOf(args);
        files[path] = clone(values[path] ?? {});
        return null;
      }
      case "plugin:autostart|is_enabled":
        return state.loginItem;
      case "plugin:autostart|enable":
        state.loginItem = true;
        return null;
      case "plugin:autostart|disable":
        state.loginItem = false;
        return null;
      case "plugin:clipboard|write_text":
        if (typeof args.text !== "string") throw "invalid args `text` for command `write_text`: expected a string";
        state.clipboard = args.text;
        return null;
    }
    throw `${cmd} is not supported by this shell`;
  };

  const answer = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    if (config.respond) {
      try {
        return await config.respond(cmd, args);
      } catch (error) {
        throw error instanceof Error ? error.message : error;
      }
    }
    const late = config.delays[cmd];
    if (late) await new Promise((resolve) => setTimeout(resolve, late));
    if (config.refuse.includes(cmd)) throw `${cmd} not allowed`;
    if (cmd.startsWith("plugin:")) return plugin(cmd, args);
    const entry = config.answers[cmd];
    if (!entry) throw `command ${cmd} not found`;
    if (entry.delayMs) await new Promise((resolve) => setTimeout(resolve, entry.delayMs));
    if ("error" in entry) throw clone(entry.error);
    return entry.result ?? null;
  };

  const shell: ShellGlobal = {
    invoke(cmd, args) {
      const copy = clone((args ?? {}) as Record<string, unknown>);
      calls.push({ cmd, args: copy });
      notify();
      const settled = () => {
        answered.push(cmd);
        notify();
        // Again once the caller's own continuation has run.
        setTimeout(notify, 0);
      };
      // Results and rejections travel as JSON, like the real shell's.
      return answer(cmd, copy).then(
        (result) => {
          settled();
          return clone(result ?? null);
        },
        (error) => {
          settled();
          throw clone(error);
        },
      );
    },
    events: {
      on(event, handler) {
        const entry = (payload: unknown) => handler(payload);
        (listeners[event] ??= []).push(entry);
        registered.push(event);
        notify();
        return () => {
          const list = listeners[event] ?? [];
          const at = list.indexOf(entry);
          if (at >= 0) list.splice(at, 1);
          notify();
        };
      },
      dispatch,
    },
  };

  return {
    shell,
    calls,
    emitted,
    files,
    values,
    state,
    config,
    commands: () => calls.map((call) => call.cmd),
    answered,
    registered,
    until,
    dispatch,
    listenerCount: (event) => (listeners[event] ?? []).length,
  };
}

export interface InstalledShell extends SimulatedShell {
  uninstall(): void;
}

// Installs the simulated shell as this page's window.__QUIBBLEPAD__.
export function installSimulatedShell(config: ShellConfig = {}): InstalledShell {
  const simulated = simulatedShell(config);
  Object.defineProperty(window, "__QUIBBLEPAD__", {
    value: simulated.shell,
    configurable: true,
    writable: true,
  });
  return {
    ...simulated,
    uninstall: () => {
      delete (window as { __QUIBBLEPAD__?: ShellGlobal }).__QUIBBLEPAD__;
    },
  };
}

// Every setting native, each reading answering the given values; the window
// commands answer null as they do for a window that is not there.
export function nativeAnswers(
  values: {
    volume?: number;
    muted?: boolean;
    brightness?: number;
    wifi?: boolean;
    network?: { ssid: string | null; hidden: boolean };
    memory?: { used: number; total: number };
  } = {},
): Record<string, ShellAnswer> {
  return {
    capabilities: {
      result: {
        volume: "native",
        mute: "native",
        brightness: "native",
        wifi: "native",
        network: "native",
        memory: "native",
      },
    },
    get_volume: { result: values.volume ?? 35 },
    set_volume: { result: null },
    get_muted: { result: values.muted ?? false },
    set_muted: { result: null },
    get_brightness: { result: values.brightness ?? 80 },
    set_brightness: { result: null },
    get_wifi: { result: values.wifi ?? true },
    set_wifi: { result: null },
    get_network: { result: values.network ?? { ssid: "Office", hidden: false } },
    scan_networks: { result: [] },
    join_network: { result: null },
    get_memory: { result: values.memory ?? { used: 8 * 2 ** 30, total: 32 * 2 ** 30 } },
    list_apps: { result: [] },
    force_quit: { result: null },
    open_panel: { result: null },
    hide_panel: { result: null },
    fit_panel: { result: null },
    open_settings: { result: null },
    show_welcome: { result: null },
    close_welcome: { result: null },
    share_link: { result: null },
  };
}
