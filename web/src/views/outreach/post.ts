// A JSON POST to the maker's service: through the shell's HTTP client inside
// the shell (its URL scope admits only the sign-up and statistics paths), the
// browser's fetch outside.
import { isNativeShell } from "../../shell/core";

export async function postJson(url: string, body: string): Promise<Response> {
  const send = isNativeShell() ? (await import("../../shell/http")).fetch : window.fetch.bind(window);
  return send(url, { method: "POST", headers: { "content-type": "application/json" }, body });
}
