// The host inside the window shell: the program's window commands, the
// shell's event, opener, HTTP, store and launch-at-login modules. The modules
// the page needs only on demand load when first used.
import { invoke } from "../shell/core";
import type { Host, LoginItemSwitch } from "./types";
import { fitPanelToContent } from "./panelFit";
import { shareInShell } from "./share";
import { jsonPost } from "./shared";
import { hasSeenWelcomeInStore, markWelcomeSeenInStore } from "./welcomeFlag";

export const panelOpenedEvent = "panel://opened";

const loadAutostart = () => import("../shell/autostart");

function command(name: string): () => void {
  return () => {
    invoke(name).catch(() => {});
  };
}

function onPanelOpened(handler: () => void): () => void {
  let unlisten: (() => void) | undefined;
  let gone = false;
  import("../shell/event")
    .then(({ listen }) => listen(panelOpenedEvent, () => handler()))
    .then((off) => {
      if (gone) off();
      else unlisten = off;
    })
    .catch(() => {});
  return () => {
    gone = true;
    unlisten?.();
  };
}

async function openLink(url: string): Promise<void> {
  try {
    const { openUrl } = await import("../shell/opener");
    await openUrl(url);
  } catch {
    // A link that does not open changes nothing else.
  }
}

async function postJson(url: string, body: string): Promise<Response> {
  const { fetch } = await import("../shell/http");
  return fetch(url, jsonPost(body));
}

function readLoginItem(into: LoginItemSwitch): void {
  loadAutostart()
    .then((autostart) => autostart.isEnabled())
    .then((enabled) => into.show(enabled))
    .catch(() => {
      // The stored value stands.
    });
}

// The switch shows what the login item really is afterwards.
async function turnLoginItem(on: boolean, into: LoginItemSwitch): Promise<void> {
  into.busy(true);
  try {
    const autostart = await loadAutostart();
    if (on) await autostart.enable();
    else await autostart.disable();
    into.show(await autostart.isEnabled());
  } catch {
    into.show(!on);
  } finally {
    into.busy(false);
  }
}

async function turnLoginItemOff(): Promise<void> {
  try {
    const autostart = await loadAutostart();
    if (await autostart.isEnabled()) await autostart.disable();
  } catch {
    // The setting reads false whatever the login item did.
  }
}

export const nativeHost: Host = {
  hidePanel: command("hide_panel"),
  openSettings: command("open_settings"),
  openPanel: command("open_panel"),
  showWelcome: command("show_welcome"),
  closeWelcome: command("close_welcome"),
  fitPanel: fitPanelToContent,
  onPanelOpened,
  hasSeenWelcome: hasSeenWelcomeInStore,
  markWelcomeSeen: markWelcomeSeenInStore,
  openLink,
  postJson,
  share: shareInShell,
  readLoginItem,
  turnLoginItem: (on, into) => void turnLoginItem(on, into),
  turnLoginItemOff,
};
