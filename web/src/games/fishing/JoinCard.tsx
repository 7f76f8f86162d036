// The card over the pond after a bite: the caught network's signal, "Connect
// to <ssid>?", the password form where one is needed, and "It got away."
import { type FormEvent, useEffect, useRef, useState } from "react";
import { signalBars } from "../../bridge/shared";
import type { Sounds } from "../../sound";
import type { Fish } from "./fishingMath";
import { signalTickDelays } from "./fishingMath";
import type { JoinFlow } from "./joinFlow";
import type { FishingPhase } from "./pond";
import { useSignalTicks } from "./useSignalTicks";

export const cardPhases: readonly FishingPhase[] = ["asking", "password", "joining", "escaped"];
const barHeights = [5, 9, 13, 17];

interface JoinCardProps {
  phase: FishingPhase;
  caught: Fish;
  flow: JoinFlow;
  reducedMotion: boolean;
  // Keeps its identity across renders.
  play: Sounds["play"];
}

export function JoinCard({ phase, caught, flow, reducedMotion, play }: JoinCardProps) {
  const [password, setPassword] = useState("");
  const passwordRef = useRef<HTMLInputElement>(null);
  useSignalTicks(phase, caught.network.rssi, reducedMotion, play);
  useEffect(() => {
    if (phase === "password") passwordRef.current?.focus();
  }, [phase]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    flow.submit(password);
  };
  const bars = signalBars(caught.network.rssi);
  const delays = signalTickDelays(4, reducedMotion);
  const joining = phase === "joining";
  const showPassword = phase === "password" || (joining && password !== "");
  const { ssid } = caught.network;

  return (
    <div className="fishing-card" data-phase={phase}>
      <div className="fishing-signal">
        <span className="legend">signal</span>
        <span className="fishing-bars" role="img" aria-label={`${bars} of 4 bars`}>
          {barHeights.map((h, k) => (
            <span
              key={k}
              className="fishing-bar"
              data-on={k < bars}
              style={{ height: h, animationDelay: `${delays[k]}ms` }}
            />
          ))}
        </span>
      </div>
      {showPassword ? (
        <form className="fishing-form" onSubmit={submit}>
          <div className="fishing-question">
            Password for <span className="fishing-ssid">{ssid}</span>
          </div>
          <input
            ref={passwordRef}
            className="fishing-input"
            type="password"
            placeholder="password"
            aria-label={`Password for ${ssid}`}
            autoComplete="off"
            disabled={joining}
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
          <div className="fishing-actions">
            <button type="submit" className="fishing-button" data-primary="true" disabled={password === "" || joining}>
              {joining ? "Joining" : "Join"}
            </button>
          </div>
        </form>
      ) : (
        <div className="fishing-form">
          <div className="fishing-question">
            {phase === "escaped" ? (
              "It got away."
            ) : (
              <>
                Connect to <span className="fishing-ssid">{ssid}</span>?
              </>
            )}
          </div>
          <div className="fishing-actions">
            <button
              type="button"
              className="fishing-button"
              data-primary="true"
              disabled={phase !== "asking"}
              onClick={() => flow.accept()}
            >
              {joining ? "Joining" : "Yes"}
            </button>
            <button
              type="button"
              className="fishing-button"
              disabled={phase !== "asking"}
              onClick={() => flow.refish()}
            >
              Refish
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
