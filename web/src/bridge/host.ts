// What the views ask of the program around their page: its windows, the
// links and posts that leave it, sharing, the welcome flag and the login
// item. The native host does it through the window shell; the demonstration
// host does what a browser tab can. The page takes one, chosen once by the
// same test as its backend, and no view asks which.
import { dragRegionAttribute, installDragRegions, isNativeShell } from "../shell/core";
import { demoHost } from "./demoHost";
import { nativeHost } from "./nativeHost";
import type { Host } from "./types";

let host: Host | undefined;

export function getHost(): Host {
  host ??= isNativeShell() ? nativeHost : demoHost;
  return host;
}

// Spread on an element to let pressing it move its window (inside the shell;
// a browser ignores the mark).
export const windowDragArea: Readonly<Record<string, string>> = { [dragRegionAttribute]: "" };

// Lets the marked areas of `doc` move their window; only the shell's windows
// move (a browser tab stays where it is). Called once by the page's start.
export function installWindowDragging(doc: Document = document): void {
  if (isNativeShell()) installDragRegions(doc);
}
