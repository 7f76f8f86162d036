// Events between the program's pages and the native side. An emission
// reaches every window of the program, the emitting one included.
import { invokePlugin, notInShellMessage, shellGlobal } from "./core";

export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

// Registers `handler` for `event`; resolves to the operation that removes it.
// The native side is asked first, so a refused listener never hears anything.
export async function listen<T>(event: string, handler: (e: ShellEvent<T>) => void): Promise<UnlistenFn> {
  const shell = shellGlobal();
  if (!shell) throw new Error(notInShellMessage);
  await invokePlugin<null>("event", "listen", { event });
  const off = shell.events.on(event, (payload) => handler({ event, payload: payload as T }));
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    off();
    invokePlugin<null>("event", "unlisten", { event }).catch(() => {});
  };
}

// Emits `event` to every window.
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invokePlugin<null>("event", "emit", { event, payload: payload ?? null });
}

// Emits `event` to the window labelled `target` only.
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invokePlugin<null>("event", "emit_to", { target, event, payload: payload ?? null });
}
