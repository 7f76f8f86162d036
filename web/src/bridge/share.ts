// Sharing a link from a button: the system's share picker beside the button
// inside the shell, the browser's share sheet where there is one, and the
// clipboard where neither is. Inside the shell the copy is the shell's own:
// its engine may refuse a page's clipboard write once the page has waited on
// the share command.
import { writeClipboardText } from "../shell/clipboard";
import { invoke } from "../shell/core";
import type { ShareAnchor, ShareOutcome } from "./types";

export async function shareInShell(url: string, anchor: ShareAnchor): Promise<ShareOutcome> {
  try {
    await invoke("share_link", { url, x: anchor.left, y: anchor.top, width: anchor.width, height: anchor.height });
    return "offered";
  } catch {
    return copy(() => writeClipboardText(url));
  }
}

export async function shareInBrowser(url: string): Promise<ShareOutcome> {
  if (typeof navigator.share === "function") {
    try {
      await navigator.share({ url });
    } catch {
      // Cancelled or refused: the sheet was the answer all the same.
    }
    return "offered";
  }
  const clipboard = navigator.clipboard as Clipboard | undefined;
  if (!clipboard) return "failed";
  return copy(() => clipboard.writeText(url));
}

async function copy(write: () => Promise<void>): Promise<ShareOutcome> {
  try {
    await write();
    return "copied";
  } catch {
    return "failed";
  }
}
