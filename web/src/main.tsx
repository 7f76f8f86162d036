// The page's entry. The stores are evaluated first so that their first reads
// start at once; the page's own view starts loading at the same moment, and
// the panel page also starts its first refresh before its view has arrived.
import "./stores/settings";
import "./stores/progress";
import "./style/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { loadView, viewFromQuery } from "./pageView";

const root = document.getElementById("root");
if (!root) throw new Error("Missing #root");

const view = viewFromQuery(window.location.search);
loadView(view).catch(() => {
  // The view's boundary reports it when it renders.
});
if (view === "panel") {
  import("./stores/system")
    .then(({ refreshAtStart }) => refreshAtStart())
    .catch(() => {
      // The view refreshes when it mounts.
    });
}
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
