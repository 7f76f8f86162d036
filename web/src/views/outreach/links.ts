// The maker's pages, and the campaign the promotion cards add to a link.
import { serviceHost, serviceOrigin } from "../../bridge/serviceHost";

const campaignSource = "quibblepad";
const productPage = `${serviceOrigin}/quibblepad`;

export const siteLinks = {
  cobbleway: `${serviceOrigin}/`,
  feedback: `${serviceOrigin}/feedback?source=quibblepad&from=${encodeURIComponent(productPage)}`,
  product: productPage,
  terms: `${serviceOrigin}/terms`,
  privacy: `${serviceOrigin}/privacy`,
  tip: `${productPage}#support`,
} as const;

// The maker's domain as people read it in a message.
export const makerDomain = serviceHost;

// The URL with the cross-promotion campaign; the source pair is always ours.
export function withCampaign(url: string, surface: string): string {
  const parsed = new URL(url);
  const keep: [string, string][] = [
    ["utm_source", campaignSource],
    ["utm_medium", "cross_promo"],
    ["utm_campaign", "cobbleway_network"],
    ["utm_content", surface],
  ];
  for (const [name, value] of keep) {
    if (!parsed.searchParams.has(name)) parsed.searchParams.set(name, value);
  }
  parsed.searchParams.set("source", campaignSource);
  parsed.searchParams.set("source_surface", surface);
  return parsed.toString();
}
