// The big number of a game, with an optional settle bar under it. Games write
// the number and the bar's scale straight onto these elements each frame.
import type { Ref } from "react";

export interface ReadoutProps {
  valueRef: Ref<HTMLSpanElement>;
  settleRef?: Ref<HTMLDivElement>;
  initial?: string;
}

export function Readout({ valueRef, settleRef, initial = "0" }: ReadoutProps) {
  return (
    <div className="readout">
      <div className="readout-line">
        <span className="readout-big" ref={valueRef}>
          {initial}
        </span>
      </div>
      {settleRef ? (
        <div className="settle-track">
          <div className="settle-fill" ref={settleRef} style={{ transform: "scaleX(0)" }} />
        </div>
      ) : null}
    </div>
  );
}
