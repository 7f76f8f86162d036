// Time to read one, two and three hand-written digits with the digit
// recogniser, over many runs. Needs no browser:
//   npx vitest run --config e2e/bench/vitest.bench.config.ts e2e/bench/recognizer.measure.ts
import { expect, it } from "vitest";
import { handNumber } from "../../test/handStrokes";
import { recognizeNumber } from "../../src/games/handwriting/recognizer";

function quantile(sorted: number[], q: number): number {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

it("measures the time to read a number", () => {
  const runs = 3000;
  for (const text of ["7", "42", "100"]) {
    const strokes = handNumber(text);
    // Warm the engine up before timing.
    for (let i = 0; i < 200; i++) recognizeNumber(strokes);
    const times: number[] = [];
    let value = -1;
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      value = recognizeNumber(strokes)!.value;
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    console.log(
      `${text.length} digit(s) ("${text}", ${strokes.flat().length} points): median ${quantile(times, 0.5).toFixed(3)} ms, ` +
        `p99 ${quantile(times, 0.99).toFixed(3)} ms over ${runs} runs`,
    );
    expect(value).toBe(Number(text));
  }
});
