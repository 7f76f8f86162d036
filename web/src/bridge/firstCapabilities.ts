// The panel page's first command, sent by the page's entry as soon as it runs
// (inside the shell only): the capabilities, which every reading of the first
// refresh waits for. The native backend takes this answer as its first.
import { invoke, isNativeShell } from "../shell/core";

let sent: Promise<unknown> | undefined;

export function sendFirstCapabilities(): void {
  if (sent || !isNativeShell()) return;
  sent = invoke<unknown>("capabilities");
  // Its taker handles a rejection; until then it is not unhandled.
  sent.catch(() => {});
}

// The answer sent for, once; undefined when none was sent or it was taken.
export function takeFirstCapabilities(): Promise<unknown> | undefined {
  const answer = sent;
  sent = undefined;
  return answer;
}
