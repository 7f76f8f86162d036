// The panel page's first command, sent by the page's entry as soon as it runs
// (inside the shell only): the capabilities, which every reading of the first
// refresh waits for. The native backend takes this answer as its first.
import { invoke } from "../shell/core";

export function sendFirstCapabilities(): Promise<unknown> {
  const sent = invoke<unknown>("capabilities");
  // Its taker handles a rejection; until then it is not unhandled.
  sent.catch(() => {});
  return sent;
}
