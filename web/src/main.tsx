// The page's entry. The stores are evaluated first so that their first reads
// start at once; the panel page then sends its first command and starts its
// first refresh, and every page starts loading its own view.
import "./stores/settings";
import "./stores/progress";
import "./style/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { sendFirstCapabilities } from "./bridge/firstCapabilities";
import { installWindowDragging } from "./bridge/host";
import { loadView, viewFromQuery } from "./pageView";

const root = document.getElementById("root");
if (!root) throw new Error("Missing #root");

installWindowDragging();
const view = viewFromQuery(window.location.search);
// The panel's first command goes out now, before any chunk is fetched; the
// rest of its first refresh follows when the system store's chunk is there,
// which is asked for ahead of the view's larger one.
if (view === "panel") {
  sendFirstCapabilities();
  import("./stores/system")
    .then(({ refreshAtStart }) => refreshAtStart())
    .catch(() => {
      // The view refreshes when it mounts.
    });
}
loadView(view).catch(() => {
  // The view's boundary reports it when it renders.
});
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
