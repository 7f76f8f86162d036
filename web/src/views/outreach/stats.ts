// Anonymous usage statistics of the promotion cards: one event per request,
// sent only while "Share recommendations stats" is on; nothing is awaited and
// every failure is dropped.
import { serviceOrigin } from "../../bridge/serviceHost";
import type { PageParts } from "../../ui/pageParts";

export const statsEndpoint = `${serviceOrigin}/ingest/i/v0/e/`;

// A setting of the build (VITE_QP_STATS_KEY); the default is a placeholder of
// the key's form that no analytics project accepts.
const placeholderKey = `phc_${"0".repeat(44)}`;
const configuredKey: unknown = import.meta.env.VITE_QP_STATS_KEY;
export const statsProjectKey: string =
  typeof configuredKey === "string" && configuredKey.trim() !== "" ? configuredKey.trim() : placeholderKey;

const trackingVersion = "2026-09-15";
const appEnvironment = "production";
// The project's version, put in by the build.
const appVersion = import.meta.env.VITE_QP_VERSION as string;
const productId = "quibblepad";

// This page's anonymous id; never stored, new at every page load.
export function makeDistinctId(random: number = Math.random(), now: number = Date.now()): string {
  return `qp-${random.toString(36).slice(2)}${now.toString(36)}`;
}

export const distinctId = makeDistinctId();

export type StatsProperties = Record<string, unknown>;

export function statsBody(event: string, properties: StatsProperties, at: Date = new Date()): string {
  return JSON.stringify({
    api_key: statsProjectKey,
    event,
    timestamp: at.toISOString(),
    properties: {
      distinct_id: distinctId,
      $process_person_profile: false,
      product_id: productId,
      app_environment: appEnvironment,
      app_version: appVersion,
      tracking_version: trackingVersion,
      ...properties,
    },
  });
}

// Sends through the page's host while the page's settings allow it.
export function track(
  page: Pick<PageParts, "host" | "settings">,
  event: string,
  properties: StatsProperties = {},
): void {
  if (!page.settings.getState().shareStats) return;
  const body = statsBody(event, properties);
  page.host.postJson(statsEndpoint, body).catch(() => {
    // No retry, no message.
  });
}
