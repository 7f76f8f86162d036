import { describe, expect, it } from "vitest";
import { PathText } from "./pathText";

let seed = 11;
const random = () => (seed = (seed * 16807) % 2147483647) - 1073741823;
// Around the table's end (4096 whole) and beyond it, with zeros, signs and
// every kind of cents.
const counts = [0, -0, 1, -1, 5, -5, 10, 50, 99, 100, 101, 105, 1000, 1005, 1050, -1050, 24700, 409599, 409600, -409600, 409650, 12345678];

describe("path text", () => {
  it("prints whole counts of hundredths as the shortest text of the value", () => {
    const text = new PathText();
    for (const count of [...counts, ...Array.from({ length: 5000 }, () => random() % 1_000_000)]) {
      expect([count, text.point(count, -count).take()]).toEqual([count, `${count / 100} ${-count / 100}`]);
    }
  });

  it("joins letters, points and gaps into one text, longer than its first buffer", () => {
    const text = new PathText();
    text.letter("M").point(-150, 2470).letter("Q").point(1, 2).gap().point(12345, 5);
    expect(text.take()).toBe("M-1.5 24.7Q0.01 0.02 123.45 0.05");
    for (let i = 0; i < 500; i++) text.letter("L").point(123456, 654321);
    expect(text.take()).toBe("L1234.56 6543.21".repeat(500));
  });

  it("prints what is no whole count as the engine does", () => {
    expect(new PathText().point(0.5, 1e21).take()).toBe(`${0.5 / 100} ${1e21 / 100}`);
  });
});
