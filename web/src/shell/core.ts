// The page's line to the native shell: the global object that the shell
// injects at document start, the test whether the page runs inside it, and
// the command call.
//
// The drag area (dragRegion.ts) is installed by the page's start; mark an
// element with `dragRegionAttribute` to let it move its window.
export { dragRegionAttribute, installDragRegions } from "./dragRegion";

export interface ShellEvents {
  on(event: string, handler: (payload: unknown) => void): () => void;
  dispatch(event: string, payload: unknown): void;
}

export interface ShellGlobal {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  events: ShellEvents;
}

declare global {
  interface Window {
    __QUIBBLEPAD__?: ShellGlobal;
  }
}

export const notInShellMessage = "not running inside the Quibblepad shell";

// The shell's global object, or undefined in a plain browser.
export function shellGlobal(): ShellGlobal | undefined {
  if (typeof window === "undefined") return undefined;
  const shell = window.__QUIBBLEPAD__;
  if (!shell || typeof shell.invoke !== "function" || typeof shell.events !== "object") {
    return undefined;
  }
  return shell;
}

// True when the page runs inside the window shell; every path that differs
// between the shell and a plain browser asks this.
export function isNativeShell(): boolean {
  return shellGlobal() !== undefined;
}

// Calls a named command. Resolves with the command's result; rejects with the
// shell's rejection value as it stands (a CommandError object {kind, message}
// or a plain text). Outside the shell it rejects with an Error.
export function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const shell = shellGlobal();
  if (!shell) return Promise.reject(new Error(notInShellMessage));
  try {
    return shell.invoke(cmd, args ?? {}) as Promise<T>;
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(describeRejection(error)));
  }
}

// A refused or failed call of one of the shell's own modules.
export class ShellCallError extends Error {
  readonly command: string;
  readonly detail: unknown;
  constructor(command: string, detail: unknown) {
    super(describeRejection(detail));
    this.name = "ShellCallError";
    this.command = command;
    this.detail = detail;
  }
}

export function describeRejection(value: unknown): string {
  if (typeof value === "string") return value;
  if (value instanceof Error) return value.message;
  if (value && typeof value === "object" && "message" in value) {
    const message = value.message;
    if (typeof message === "string") return message;
  }
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

// Calls "plugin:<module>|<command>"; every failure becomes an Error, so the
// interface modules built on it always reject with one.
export async function invokePlugin<T>(module: string, command: string, args?: Record<string, unknown>): Promise<T> {
  const cmd = `plugin:${module}|${command}`;
  const shell = shellGlobal();
  if (!shell) throw new Error(notInShellMessage);
  try {
    return (await shell.invoke(cmd, args ?? {})) as T;
  } catch (error) {
    if (error instanceof ShellCallError) throw error;
    throw new ShellCallError(cmd, error);
  }
}
