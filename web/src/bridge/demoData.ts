// The simulated machine's fixed surroundings: networks in range, running
// applications and memory size.
import type { RunningApp } from "./types";

const GiB = 2 ** 30;

export const demoNetworks: readonly { ssid: string; secure: boolean }[] = [
  { ssid: "Home", secure: true },
  { ssid: "Cafe_WiFi", secure: true },
  { ssid: "Guest", secure: true },
  { ssid: "Neighbours_5G", secure: true },
  { ssid: "Pretty Fly for a WiFi", secure: true },
  { ssid: "Airport_Free", secure: false },
  { ssid: "Library Public", secure: false },
  { ssid: "Hotel_Lobby", secure: false },
];

function demoApp(pid: number, name: string, bundleId: string, gib: number): RunningApp {
  return {
    pid,
    name,
    kind: "app",
    bundleId,
    path: `/Applications/${name}.app`,
    startedAt: 0,
    bytes: gib * GiB,
  };
}

function demoProcess(pid: number, name: string, path: string, gib: number): RunningApp {
  return { pid, name, kind: "process", bundleId: "", path, startedAt: 0, bytes: gib * GiB };
}

// In this order on purpose: the list is not sorted by size.
export const demoApps: readonly RunningApp[] = [
  demoApp(401, "Wayfarer Browser", "fun.wayfarer.browser", 3.4),
  demoProcess(402, "qemu-lite", "/opt/homebrew/bin/qemu-lite", 1.9),
  demoApp(403, "Chatterbox", "io.chatterbox.desktop", 1.1),
  demoProcess(404, "nodeish", "/opt/homebrew/bin/nodeish", 1.0),
  demoApp(405, "Sketchboard", "com.sketchboard.studio", 0.9),
  demoApp(406, "Facetalk Meetings", "us.facetalk.meetings", 0.62),
  demoProcess(407, "devserve (v5.2.1)", "/usr/local/bin/nodeish", 0.55),
  demoApp(408, "Tunewell", "com.tunewell.player", 0.44),
  demoApp(409, "Codeloom", "cl-7f3a9c2e-41b8-4d6e-9a0f-2b5c8e1d4f60", 0.8),
  demoApp(410, "Huddlehall", "app.huddlehall.client", 0.52),
  demoApp(411, "Jotter", "net.jotter.notes", 0.38),
  demoProcess(412, "pyrite3", "/opt/homebrew/bin/pyrite3", 0.35),
  demoApp(413, "Mail", "com.apple.mail", 0.31),
  demoApp(414, "Messages", "com.apple.MobileSMS", 0.26),
];

export const demoTotalBytes = 16 * GiB;
export const demoUsedBytes = 14.1 * GiB;
