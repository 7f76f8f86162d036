// The page's entry. The stores are evaluated first so that their first reads
// start at once, then every game is registered, then the root is rendered.
import "./stores/settings";
import "./stores/progress";
import "./style/index.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { registerAll } from "../games/registry";
import { App } from "./App";

registerAll();

const root = document.getElementById("root");
if (!root) throw new Error("Missing #root");
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
