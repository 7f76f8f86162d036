import { describe, expect, it } from "vitest";
import { fixed2, text2 } from "./numberText";

// Seeded values across the pond's range and beyond, with halves, ties and
// signs at the edges.
const edges = [
  0,
  -0,
  0.125,
  -0.125,
  -2.375,
  0.004,
  -0.004,
  0.005,
  -0.005,
  0.015,
  1.005,
  -1.005,
  2.675,
  1.045,
  12,
  -12,
  0.1,
  -0.1,
  0.09,
  9.99,
  99.995,
  100.5,
  -0.5,
  358.2,
  4095.995,
  4096.01,
  123456.78,
  1e21,
  -1e-9,
  NaN,
];
let seed = 7;
const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 2000 - 1000;
const values = [...edges, ...Array.from({ length: 20000 }, random)];

describe("number texts", () => {
  it.each([
    [
      "text2 prints as the shortest text of the value rounded to 2 decimals",
      text2,
      (v: number) => `${Math.round(v * 100) / 100}`,
    ],
    ["fixed2 prints as toFixed(2)", fixed2, (v: number) => v.toFixed(2)],
  ])("%s", (_, print, expected) => {
    for (const v of values) expect([v, print(v)]).toEqual([v, expected(v)]);
  });
});
