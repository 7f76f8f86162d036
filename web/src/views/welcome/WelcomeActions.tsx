// The welcome window's buttons below "Open Quibblepad", or the sign-up form
// in their place.
import { useState } from "react";
import { PromoCard } from "../outreach/PromoCard";
import { ShareButton } from "./ShareButton";
import { SignupForm } from "./SignupForm";

export type WelcomeMode = "actions" | "signup";

export function WelcomeActions() {
  const [mode, setMode] = useState<WelcomeMode>("actions");
  if (mode === "signup") return <SignupForm onFinish={() => setMode("actions")} />;
  return (
    <div className="welcome-actions">
      <p className="welcome-promise">a new control mode will be added often:</p>
      <button type="button" className="welcome-cta" onClick={() => setMode("signup")}>
        sign up for new releases
      </button>
      <ShareButton />
      <PromoCard surface="app_welcome" milestone="first_run" heading="Also from Cobbleway" cardsOnly />
    </div>
  );
}
