// Radio buttons: a list of 101 radio buttons; the first click commits.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { LevelContext } from "../contexts";
import "./radios.css";

export const radioRowHeight = 24;
export const radiosCommitDelayMs = 200;
const values = Array.from({ length: 101 }, (_, i) => i);

// The scroll offset that puts `initial` on the fifth visible row.
export function radiosScrollTop(initial: number): number {
  return Math.max(0, (initial - 4) * radioRowHeight);
}

export function RadiosGame({ ctx }: { ctx: LevelContext }) {
  const { initial, setting, sounds, commit } = ctx;
  const [chosen, setChosen] = useState<number | null>(null);
  const chosenRef = useRef<number | null>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useLayoutEffect(() => {
    if (listRef.current) listRef.current.scrollTop = radiosScrollTop(initial);
  }, [initial]);

  useEffect(() => () => clearTimeout(timer.current), []);

  const choose = (value: number) => {
    if (chosenRef.current !== null) return;
    chosenRef.current = value;
    setChosen(value);
    sounds.play("detent", { gain: 0.7 });
    timer.current = setTimeout(() => commit(value), radiosCommitDelayMs);
  };

  const marked = chosen ?? initial;
  return (
    <div className="radios">
      <div className="radios-head legend">choose one</div>
      <div ref={listRef} className="radios-list field" role="radiogroup" aria-label={`${setting}, 0 to 100`}>
        {values.map((value) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={chosen === value}
            className="radios-row"
            onClick={() => choose(value)}
          >
            <span className="radios-mark" aria-hidden="true" data-on={marked === value} />
            <span className="radios-label numerals">{value}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
