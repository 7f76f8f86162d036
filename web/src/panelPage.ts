// The panel page's own parts, built by its start in a chunk of their own
// (the backend and the machine's values, the game session, the sounds), which
// the settings and welcome pages never load. Building them begins the first
// refresh.
import type { PanelParts } from "./games/panelParts";
import { createSessionStore, pageSessionLinks } from "./games/session";
import { pageSounds } from "./sound";
import { startSystem } from "./stores/system";
import type { PageParts } from "./ui/pageParts";

export function buildPanel(page: PageParts, inShell: boolean, firstCapabilities?: Promise<unknown>): PanelParts {
  const { store: system, takeStartRefresh } = startSystem(inShell, firstCapabilities);
  const session = createSessionStore(pageSessionLinks(page.settings, page.progress));
  return { system, takeStartRefresh, session, sounds: pageSounds() };
}
