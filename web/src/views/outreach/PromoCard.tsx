// A card of the maker's other products, with (unless `cardsOnly`) a short
// newsletter form and (with `onClose`) a "Not now" button. What it shows and
// what is clicked is counted by `track`, which honours the opt-out.
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { usePage } from "../../ui/pageParts";
import { siteLinks, withCampaign } from "./links";
import { orderPromoProducts, promoProducts } from "./products";
import { subscribeEmail } from "./signup";
import { track } from "./stats";

const defaultSurface = "app_result_flash";

export interface PromoCardProps {
  tier?: 5 | 25;
  surface?: string;
  milestone?: string;
  heading?: string;
  cardsOnly?: boolean;
  onClose?: () => void;
}

type Phase = "idle" | "sending" | "done" | "error";

function promoMilestone(surface: string, milestone?: string, tier?: number): string {
  if (milestone !== undefined) return milestone;
  if (tier !== undefined) return `settings_${tier}`;
  return surface;
}

function PromoSignup({ surface }: { surface: string }) {
  const [phase, setPhase] = useState<Phase>("idle");
  const [text, setText] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  // Read at the moment of the submit: two submits in one task both see the
  // phase of the last render.
  const busy = useRef(false);
  const page = usePage();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy.current) return;
    busy.current = true;
    setPhase("sending");
    setMessage(null);
    track(page, "signup_submitted", { surface, via: "email" });
    const outcome = await subscribeEmail(page.host, text, { kind: "promo", surface });
    if (outcome.ok) {
      track(page, "signup_succeeded", { surface, via: "email" });
      setText("");
      setPhase("done");
    } else {
      track(page, "signup_failed", { surface, via: "email" });
      setMessage(outcome.message);
      setPhase("error");
      busy.current = false;
    }
  };

  if (phase === "done") {
    return <p className="promo-status">You’re on the list. If it’s your first time, a welcome is on the way.</p>;
  }
  const sending = phase === "sending";
  return (
    <form className="promo-ask" noValidate onSubmit={(event) => void submit(event)}>
      <label className="promo-ask-head" htmlFor={`promo-email-${surface}`}>
        Get new project updates!
      </label>
      <div className="promo-field">
        <input
          id={`promo-email-${surface}`}
          type="email"
          inputMode="email"
          autoComplete="email"
          spellCheck={false}
          placeholder="you@example.com"
          value={text}
          disabled={sending}
          onChange={(event) => setText(event.target.value)}
        />
        <button type="submit" disabled={sending || text.trim() === ""}>
          {sending ? "Sending" : "Keep me posted"}
        </button>
      </div>
      {message !== null && (
        <p className="promo-status promo-error" role="alert">
          {message}
        </p>
      )}
      <p className="promo-consent">
        Send me occasional Cobbleway updates. Optional; unsubscribe anytime.{" "}
        <button type="button" onClick={() => void page.host.openLink(siteLinks.terms)}>
          Terms
        </button>
        {" · "}
        <button type="button" onClick={() => void page.host.openLink(siteLinks.privacy)}>
          Privacy
        </button>
      </p>
    </form>
  );
}

export function PromoCard({
  tier,
  surface = defaultSurface,
  milestone,
  heading = "You may also like",
  cardsOnly = false,
  onClose,
}: PromoCardProps) {
  const tiles = useMemo(() => orderPromoProducts(promoProducts), []);
  const mountedAt = useRef(0);
  const clicked = useRef(false);
  const page = usePage();

  useEffect(() => {
    if (tier !== undefined) page.progress.getState().markPromo(tier);
    mountedAt.current = Date.now();
    track(page, "promo_view", {
      surface,
      milestone: promoMilestone(surface, milestone, tier),
      cards: tiles.map((product) => product.productId),
    });
  }, [page, tier, surface, milestone, tiles]);

  const dismiss = () => {
    track(page, "promo_dismissed", {
      surface,
      seconds_since_view: Math.round((Date.now() - mountedAt.current) / 1000),
      clicked_before_dismiss: clicked.current,
    });
    onClose?.();
  };

  return (
    <div className="promo" data-surface={surface}>
      {heading !== "" && <p className="promo-head">{heading}</p>}
      <div className="promo-grid">
        {tiles.map((product, index) => (
          <button
            key={product.slug}
            type="button"
            className="promo-tile"
            data-product={product.slug}
            onClick={() => {
              clicked.current = true;
              track(page, "promo_click", {
                surface,
                destination_product: product.productId,
                position: index + 1,
                platform_match: true,
              });
              void page.host.openLink(withCampaign(product.href, surface));
            }}
          >
            {product.art !== undefined && <img className="promo-art" src={product.art} alt="" />}
            <span className="promo-tag">{product.platform}</span>
            <span className="promo-title">{product.title}</span>
            <span className="promo-line">{product.line}</span>
          </button>
        ))}
      </div>
      {!cardsOnly && <PromoSignup surface={surface} />}
      {onClose && (
        <button type="button" className="promo-not-now" onClick={dismiss}>
          Not now
        </button>
      )}
    </div>
  );
}
