// What the views ask of the program around their page: its windows, the
// links and posts that leave it, sharing, the welcome flag and the login
// item. The native host does it through the window shell; the demonstration
// host does what a browser tab can. The page's start takes one, by the same
// test as its backend, and hands it to the views; no view asks which.
import { dragRegionAttribute, installDragRegions } from "../shell/core";
import { demoHost } from "./demoHost";
import { nativeHost } from "./nativeHost";
import type { Host } from "./types";

export function pageHost(inShell: boolean): Host {
  return inShell ? nativeHost : demoHost;
}

// Spread on an element to let pressing it move its window (inside the shell;
// a browser ignores the mark).
export const windowDragArea: Readonly<Record<string, string>> = { [dragRegionAttribute]: "" };

// Lets the marked areas of `doc` move their window; only the shell's windows
// move (a browser tab stays where it is). Called once by the page's start.
export function installWindowDragging(inShell: boolean, doc: Document = document): void {
  if (inShell) installDragRegions(doc);
}
