// Calculate: the volume of a box with three edge lengths; whatever the user
// answers, right or wrong, becomes the level.
import { clamp } from "../kit/math";

export interface Box {
  a: number;
  b: number;
  c: number;
  volume: number;
}

const uniformInt = (random: () => number, min: number, max: number) => min + Math.floor(random() * (max - min + 1));

// Edges a and b of 2..5 and c small enough that the volume stays 4..100.
export function makeBox(random: () => number): Box {
  const a = uniformInt(random, 2, 5);
  const b = uniformInt(random, 2, 5);
  const c = uniformInt(random, 1, Math.max(1, Math.floor(100 / (a * b))));
  return { a, b, c, volume: a * b * c };
}

const maxAnswerDigits = 3;

// What the field keeps of typed text: its first three decimal digits.
export function filterAnswer(text: string): string {
  return text.replace(/[^0-9]/g, "").slice(0, maxAnswerDigits);
}

// The level an answer gives, or null when there is nothing to read.
export function parseAnswer(text: string): number | null {
  if (!/^[0-9]+$/.test(text)) return null;
  return clamp(Number.parseInt(text, 10), 0, 100);
}

export function verdictText(answer: number, volume: number): string {
  if (answer === volume) return "correct.";
  if (Math.abs(answer - volume) <= 2) return `close. it was ${volume}.`;
  return `wrong. it was ${volume}. fine.`;
}

export const answerCommitDelayMs = 900;
