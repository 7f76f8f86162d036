// The parts of a page, built once by its start for where it runs: inside the
// shell or, in a plain browser, on the demonstration backend.
import { pageHost } from "./bridge/host";
import { pageTextStorage } from "./bridge/textStorage";
import { createProgressStore } from "./stores/progress";
import { createSettingsStore } from "./stores/settings";
import type { PageParts } from "./ui/pageParts";

export function buildPage(inShell: boolean): PageParts {
  const host = pageHost(inShell);
  const texts = pageTextStorage(inShell);
  return { host, settings: createSettingsStore(texts, host), progress: createProgressStore(texts) };
}
