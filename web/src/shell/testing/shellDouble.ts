// A stand-in for the shell's global object in tests: records every call,
// answers through `respond` (a thrown value becomes the call's rejection, as
// the shell rejects with its JSON value), and dispatches events like the shell.
import type { ShellGlobal } from "../core";

export interface ShellCall {
  cmd: string;
  args: Record<string, unknown>;
}

export type Responder = (cmd: string, args: Record<string, unknown>) => unknown;

export interface ShellDouble {
  calls: ShellCall[];
  commands(): string[];
  dispatch(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
  uninstall(): void;
}

export function installShellDouble(respond: Responder = () => null): ShellDouble {
  const calls: ShellCall[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const shell: ShellGlobal = {
    invoke(cmd, args) {
      const copy = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>;
      calls.push({ cmd, args: copy });
      return (async () => {
        try {
          return JSON.parse(JSON.stringify((await respond(cmd, copy)) ?? null));
        } catch (error) {
          throw error instanceof Error ? error.message : error;
        }
      })();
    },
    events: {
      on(event, handler) {
        let set = listeners.get(event);
        if (!set) listeners.set(event, (set = new Set()));
        const entry = (payload: unknown) => handler(payload);
        set.add(entry);
        return () => set.delete(entry);
      },
      dispatch(event, payload) {
        for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
      },
    },
  };
  Object.defineProperty(window, "__QUIBBLEPAD__", { value: shell, configurable: true, writable: true });
  return {
    calls,
    commands: () => calls.map((c) => c.cmd),
    dispatch: (event, payload) => shell.events.dispatch(event, payload),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    uninstall: () => {
      delete (window as { __QUIBBLEPAD__?: ShellGlobal }).__QUIBBLEPAD__;
    },
  };
}
