// Shares the product page through the host; when the link went to the
// clipboard instead, the button reads "copied" for a moment. The moment is
// counted from when the mark is in the page, not from the click's answer, so
// a busy page does not cut it short; a copy while it shows starts it again.
import { useLayoutEffect, useState } from "react";
import { ShareIcon } from "../../ui/icons";
import { useHost } from "../../ui/pageParts";
import { siteLinks } from "../outreach/links";

const copiedMs = 1500;

export function ShareButton() {
  // How many copies the mark has shown for; 0 while it is off.
  const host = useHost();
  const [copies, setCopies] = useState(0);
  useLayoutEffect(() => {
    if (copies === 0) return;
    const timer = setTimeout(() => setCopies(0), copiedMs);
    return () => clearTimeout(timer);
  }, [copies]);

  const share = async (button: HTMLButtonElement) => {
    const outcome = await host.share(siteLinks.product, button.getBoundingClientRect());
    if (outcome === "copied") setCopies((count) => count + 1);
  };

  const copied = copies > 0;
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
