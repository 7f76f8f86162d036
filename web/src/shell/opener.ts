// Opens a URL with the system's default handler (browser, mail program, ...).
import { invokePlugin } from "./core";

export async function openUrl(url: string): Promise<void> {
  await invokePlugin<null>("opener", "open_url", { url: String(url) });
}
