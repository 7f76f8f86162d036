// The page's one backend, chosen by where the page runs.
import { isNativeShell } from "../shell/core";
import { DemoBackend } from "./demo";
import { NativeBackend } from "./native";
import type { Backend } from "./types";

let backend: Backend | undefined;

export function getBackend(): Backend {
  backend ??= isNativeShell() ? new NativeBackend() : new DemoBackend();
  return backend;
}
