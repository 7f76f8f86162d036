// The desktop's clipboard as the shell offers it: text goes on it, nothing
// comes back.
import { invokePlugin } from "./core";

export async function writeClipboardText(text: string): Promise<void> {
  await invokePlugin<null>("clipboard", "write_text", { text: String(text) });
}
