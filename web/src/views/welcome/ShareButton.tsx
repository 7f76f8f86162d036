// Shares the product page through the host; when the link went to the
// clipboard instead, the button reads "copied" for a moment.
import { useEffect, useRef, useState } from "react";
import { getHost } from "../../bridge/host";
import { ShareIcon } from "../../ui/icons";
import { siteLinks } from "../outreach/links";

export const copiedMs = 1500;

export function ShareButton() {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const share = async (button: HTMLButtonElement) => {
    const outcome = await getHost().share(siteLinks.product, button.getBoundingClientRect());
    if (outcome !== "copied") return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), copiedMs);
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
