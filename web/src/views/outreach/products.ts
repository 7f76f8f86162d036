// The maker's other products shown on the promotion cards.
import { serviceOrigin } from "../../bridge/serviceHost";

export interface PromoProduct {
  slug: string;
  productId: string;
  title: string;
  line: string;
  href: string;
  platform: string;
  chromeOnly: boolean;
  art?: string;
}

export const promoProducts: readonly PromoProduct[] = [
  {
    slug: "pebblecast",
    productId: "pebblecast",
    title: "Pebblecast",
    line: "Skip a podcast across your menu bar and catch it on the other side.",
    href: `${serviceOrigin}/pebblecast`,
    platform: "Mac",
    chromeOnly: false,
  },
  {
    slug: "latchwise",
    productId: "latchwise",
    title: "Latchwise",
    line: "Locks the tabs you keep opening when you should be working.",
    href: "https://latchwise.example/",
    platform: "Mac + Chrome",
    chromeOnly: true,
  },
  {
    slug: "fernstep",
    productId: "fern_step",
    title: "Fernstep",
    line: "A walk through a fern forest that grows one step per real step.",
    href: `${serviceOrigin}/FernStep`,
    platform: "Web",
    chromeOnly: false,
  },
  {
    slug: "linewaiter",
    productId: "line_waiter",
    title: "Linewaiter",
    line: "Stand in a queue that goes nowhere, together with strangers.",
    href: `${serviceOrigin}/LineWaiter`,
    platform: "Web",
    chromeOnly: false,
  },
  {
    slug: "gamboltown",
    productId: "cobbleway",
    title: "Gamboltown",
    line: "Every small game Cobbleway ever made, in one town.",
    href: `${serviceOrigin}/gamboltown`,
    platform: "Web",
    chromeOnly: false,
  },
];

function isChromeFamily(userAgent: string): boolean {
  return /Chrome|Chromium|Edg\//.test(userAgent) && !userAgent.includes("OPR/");
}

export function orderPromoProducts(
  products: readonly PromoProduct[],
  userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent,
): PromoProduct[] {
  const chrome = isChromeFamily(userAgent);
  const ordered = chrome
    ? [...products]
    : [...products.filter((p) => !p.chromeOnly), ...products.filter((p) => p.chromeOnly)];
  return ordered.slice(0, 4);
}
