// The welcome window's newsletter form. It checks the address itself; on a
// refusal the message shows and the address is selected for correction.
import { useEffect, useRef, useState, type FormEvent } from "react";
import { siteLinks } from "../outreach/links";
import { useHost } from "../../ui/pageParts";
import { subscribeEmail } from "../outreach/signup";

export type SignupPhase = "typing" | "sending" | "done";

export function SignupForm({ onFinish }: { onFinish: () => void }) {
  const host = useHost();
  const [phase, setPhase] = useState<SignupPhase>("typing");
  const [address, setAddress] = useState("");
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const sending = useRef(false);

  useEffect(() => {
    field.current?.focus();
  }, []);

  // After a refusal the field is enabled again; focus and select it then.
  useEffect(() => {
    if (phase !== "typing" || error === null) return;
    field.current?.focus();
    field.current?.select();
  }, [phase, error]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending.current) return;
    sending.current = true;
    setPhase("sending");
    setError(null);
    const outcome = await subscribeEmail(host, address);
    sending.current = false;
    if (outcome.ok) {
      setPhase("done");
    } else {
      setError(outcome.message);
      setPhase("typing");
    }
  };

  if (phase === "done") {
    return (
      <div className="welcome-signup welcome-signup-done">
        <p className="welcome-said">you're on the list. if it's your first time, a welcome is on the way.</p>
        <button type="button" className="welcome-quiet" onClick={onFinish}>
          back
        </button>
      </div>
    );
  }
  const busy = phase === "sending";
  return (
    <form className="welcome-signup" noValidate onSubmit={(event) => void submit(event)}>
      <div className="welcome-field">
        <label className="welcome-hidden" htmlFor="welcome-email">
          Email address
        </label>
        <input
          ref={field}
          id="welcome-email"
          type="email"
          inputMode="email"
          autoComplete="email"
          spellCheck={false}
          placeholder="you@example.com"
          value={address}
          disabled={busy}
          onChange={(event) => setAddress(event.target.value)}
        />
        <button type="submit" className="welcome-cta" disabled={busy}>
          {busy ? "sending" : "keep me posted"}
        </button>
        <button type="button" className="welcome-quiet" onClick={onFinish}>
          never mind
        </button>
      </div>
      {error !== null ? (
        <p className="welcome-said" role="alert">
          {error}
        </p>
      ) : (
        <p className="welcome-consent">
          By entering your email you agree to receive occasional marketing emails from Cobbleway about its projects,
          current and future, and you agree to the{" "}
          <button type="button" className="welcome-link" onClick={() => void host.openLink(siteLinks.terms)}>
            Terms of Service
          </button>{" "}
          and{" "}
          <button type="button" className="welcome-link" onClick={() => void host.openLink(siteLinks.privacy)}>
            Privacy Policy
          </button>
          . Unsubscribe any time.
        </p>
      )}
    </form>
  );
}
