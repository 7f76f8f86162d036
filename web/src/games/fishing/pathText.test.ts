import { describe, expect, it } from "vitest";
import { PathText } from "./pathText";

let seed = 11;
const random = () => (seed = (seed * 16807) % 2147483647) - 1073741823;
const counts = [0, -0, 1, -1, 5, -5, 10, 50, 99, 100, 101, 105, 1000, 1005, 1050, -1050, 12345, -12345, 24700, 4095995];

describe("path text", () => {
  it.each([1, 100, 1000])("prints whole counts of 1/%i as the shortest text of the value", (scale) => {
    const text = new PathText();
    for (const count of [...counts, ...Array.from({ length: 2000 }, () => random() % 10_000_000)]) {
      expect([count, text.point(count, -count, scale).take()]).toEqual([count, `${count / scale} ${-count / scale}`]);
    }
  });

  it("joins letters, points and gaps into one text, longer than its first buffer", () => {
    const text = new PathText();
    text.letter("M").point(-150, 2470, 100).letter("Q").point(1, 2, 100).gap().point(12345, 5, 1000);
    expect(text.take()).toBe("M-1.5 24.7Q0.01 0.02 12.345 0.005");
    for (let i = 0; i < 500; i++) text.letter("L").point(123456, 654321, 100);
    expect(text.take()).toBe("L1234.56 6543.21".repeat(500));
  });

  it("prints what it cannot count as the engine does", () => {
    expect(new PathText().point(0.5, 1e21, 100).take()).toBe(`${0.5 / 100} ${1e21 / 100}`);
  });
});
