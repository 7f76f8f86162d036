// Shares the product page: the system's share picker at the button inside the
// shell, the browser's share sheet where there is one, else the clipboard
// with a short "copied" mark.
import { useEffect, useRef, useState } from "react";
import { isNativeShell } from "../../shell/core";
import { ShareIcon } from "../../ui/icons";
import { siteLinks } from "../outreach/links";
import { invokeIfNative } from "./welcomeFlag";

export const copiedMs = 1500;

export function ShareButton() {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      if (!navigator.clipboard) return;
      await navigator.clipboard.writeText(siteLinks.product);
    } catch {
      return;
    }
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), copiedMs);
  };

  const share = async (button: HTMLButtonElement) => {
    const rect = button.getBoundingClientRect();
    if (isNativeShell()) {
      try {
        await invokeIfNative("share_link", {
          url: siteLinks.product,
          x: rect.left,
          y: rect.top,
          width: rect.width,
          height: rect.height,
        });
      } catch {
        await copy();
      }
      return;
    }
    if (typeof navigator.share === "function") {
      try {
        await navigator.share({ url: siteLinks.product });
      } catch {
        // Cancelled or refused: nothing to show.
      }
      return;
    }
    await copy();
  };

  return (
    <button
      type="button"
      className="welcome-cta"
      data-role="share"
      data-copied={copied ? "true" : undefined}
      aria-label="Share Quibblepad"
      onClick={(event) => void share(event.currentTarget)}
    >
      {copied ? "copied" : <ShareIcon size={18} />}
    </button>
  );
}
