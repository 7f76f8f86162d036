// The page's entry: its stylesheet, then its start (start.tsx).
import "./style/index.css";
import { startPage } from "./start";

startPage();
