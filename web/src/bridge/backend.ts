// The backend of a page, by where it runs. Inside the shell it takes the
// answer to the capabilities command the page's start sent first, if any.
import { DemoBackend } from "./demo";
import { NativeBackend } from "./native";
import type { Backend } from "./types";

export function pageBackend(inShell: boolean, firstCapabilities?: Promise<unknown>): Backend {
  return inShell ? new NativeBackend(firstCapabilities) : new DemoBackend();
}
