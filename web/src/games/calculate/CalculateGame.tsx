// Calculate: type the volume of the drawn box. The answer becomes the
// level, right or wrong.
import { useEffect, useRef, useState, type FormEvent } from "react";
import type { LevelContext } from "../contexts";
import { answerCommitDelayMs, filterAnswer, makeBox, parseAnswer, verdictText } from "./calculate";
import "./calculate.css";

export function CalculateGame({ ctx }: { ctx: LevelContext }) {
  const { sounds, commit } = ctx;
  const [box] = useState(() => makeBox(ctx.random));
  const [text, setText] = useState("");
  const [verdict, setVerdict] = useState<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const answered = useRef(false);

  useEffect(() => {
    inputRef.current?.focus({ preventScroll: true });
    return () => clearTimeout(timer.current);
  }, []);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const answer = parseAnswer(text);
    if (answered.current || answer === null) return;
    answered.current = true;
    setVerdict(verdictText(answer, box.volume));
    sounds.play(answer === box.volume ? "chime" : "thud", { gain: 0.6 });
    timer.current = setTimeout(() => commit(answer), answerCommitDelayMs);
  };

  const { a, b, c } = box;
  return (
    <div className="game-column calculate">
      <div className="calc-question legend">what is the volume</div>
      <svg className="calc-box" width={150} height={108} viewBox="0 0 150 108" aria-hidden="true">
        <g fill="none" stroke="currentColor" strokeWidth={1.5} strokeLinejoin="round" strokeLinecap="round">
          <path d="M20 38 L64 18 L130 40 L86 62 Z" />
          <path d="M20 38 L20 74 L86 98 L86 62" />
          <path d="M130 40 L130 76 L86 98" />
        </g>
        <g className="calc-edge" fill="currentColor" textAnchor="middle" dominantBaseline="central">
          <text x={36} y={26}>
            {a}
          </text>
          <text x={112} y={28}>
            {b}
          </text>
          <text x={94} y={84}>
            {c}
          </text>
        </g>
      </svg>
      <form className="calc-form" onSubmit={submit}>
        <input
          ref={inputRef}
          className="calc-input numerals"
          type="text"
          inputMode="numeric"
          autoComplete="off"
          aria-label={`The volume of a box ${a} by ${b} by ${c}`}
          value={text}
          disabled={verdict !== null}
          onChange={(event) => setText(filterAnswer(event.target.value))}
        />
        <button type="submit" className="pill-button" disabled={verdict !== null || text === ""}>
          answer
        </button>
      </form>
      <div className="calc-verdict legend" aria-live="polite">
        {verdict ?? " "}
      </div>
    </div>
  );
}
