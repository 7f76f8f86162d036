// The start of a page. It builds the page's parts once, for where the page
// runs (inside the shell or in a plain browser), so that the stores' first
// reads start at once; the panel page then sends its first command and builds
// its own parts, which begin its first refresh, and every page starts loading
// its own view.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { sendFirstCapabilities } from "./bridge/firstCapabilities";
import { installWindowDragging } from "./bridge/host";
import type { PanelParts } from "./games/panelParts";
import { buildPage } from "./page";
import { loadView, viewFromQuery } from "./pageView";
import { isNativeShell } from "./shell/core";

export function startPage(): void {
  const root = document.getElementById("root");
  if (!root) throw new Error("Missing #root");

  const inShell = isNativeShell();
  const page = buildPage(inShell);
  installWindowDragging(inShell);
  const view = viewFromQuery(window.location.search);
  // The panel's first command goes out now, before any chunk is fetched; the
  // rest of its first refresh follows when the chunk of the panel's own parts
  // is there, which is asked for ahead of the view's larger one.
  let panel: Promise<PanelParts> | undefined;
  if (view === "panel") {
    const firstCapabilities = inShell ? sendFirstCapabilities() : undefined;
    panel = import("./panelPage").then(({ buildPanel }) => buildPanel(page, inShell, firstCapabilities));
    panel.catch(() => {
      // The view's boundary reports it when it renders.
    });
  }
  loadView(view).catch(() => {
    // The view's boundary reports it when it renders.
  });
  createRoot(root).render(
    <StrictMode>
      <App page={page} panel={panel} />
    </StrictMode>,
  );
}
