// The newsletter sign-up: the address checked here first, then one POST to
// the maker's service; every outcome is a short message, never a throw.
import { serviceOrigin } from "../../bridge/serviceHost";
import type { Host } from "../../bridge/types";
import { makerDomain } from "./links";

const signupEndpoint = `${serviceOrigin}/api/subscribe`;
const welcomeSignupSource = "quibblepad-app";
const maxEmailLength = 254;

const invalidEmailMessage = "that doesn't look like an email";
const notThroughMessage = "that didn't go through — try again in a minute";
const unreachableMessage = `couldn't reach ${makerDomain} — try again in a minute`;

export type SignupOutcome = { ok: true } | { ok: false; message: string };
export type SignupOptions = { kind: "welcome" } | { kind: "promo"; surface: string };

export function isValidEmail(text: string): boolean {
  const trimmed = text.trim();
  return trimmed.length >= 1 && trimmed.length <= maxEmailLength && /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(trimmed);
}

function signupBody(email: string, options: SignupOptions): string {
  return JSON.stringify(
    options.kind === "promo"
      ? { email, source: "quibblepad", surface: options.surface, via: "email" }
      : { email, source: welcomeSignupSource },
  );
}

async function errorText(response: Response): Promise<string | undefined> {
  try {
    const body: unknown = await response.json();
    if (body && typeof body === "object" && typeof (body as { error?: unknown }).error === "string") {
      return (body as { error: string }).error;
    }
  } catch {
    // An unreadable body carries no message.
  }
  return undefined;
}

export async function subscribeEmail(
  host: Pick<Host, "postJson">,
  address: string,
  options: SignupOptions = { kind: "welcome" },
): Promise<SignupOutcome> {
  const email = address.trim().toLowerCase();
  if (!isValidEmail(email)) return { ok: false, message: invalidEmailMessage };
  let response: Response;
  try {
    response = await host.postJson(signupEndpoint, signupBody(email, options));
  } catch {
    return { ok: false, message: unreachableMessage };
  }
  if (response.status >= 200 && response.status <= 299) return { ok: true };
  return { ok: false, message: (await errorText(response)) ?? notThroughMessage };
}
