// The host of the page in a plain browser tab: there is no panel window to
// hide, fit or show again, links and the settings page open in new tabs, the
// browser's own fetch posts, and the setting alone stands for the login item.
import type { Host } from "./types";
import { shareInBrowser } from "./share";
import { jsonPost } from "./shared";
import { hasSeenWelcomeLocally, markWelcomeSeenLocally } from "./welcomeFlag";

const nothing = () => {};

export const demoHost: Host = {
  hidePanel: nothing,
  openSettings: () => {
    window.open("?window=settings", "_blank");
  },
  openPanel: nothing,
  showWelcome: nothing,
  closeWelcome: nothing,
  fitPanel: () => nothing,
  onPanelOpened: () => nothing,
  hasSeenWelcome: hasSeenWelcomeLocally,
  markWelcomeSeen: markWelcomeSeenLocally,
  // Opened in the click's own turn, so no blocker takes it for a popup.
  async openLink(url) {
    try {
      window.open(url, "_blank", "noopener,noreferrer");
    } catch {
      // A link that does not open changes nothing else.
    }
  },
  async postJson(url, body) {
    return window.fetch(url, jsonPost(body));
  },
  share: (url) => shareInBrowser(url),
  readLoginItem: nothing,
  turnLoginItem: (on, into) => into.show(on),
  turnLoginItemOff: async () => {},
};
