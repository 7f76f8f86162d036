import { describe, expect, it } from "vitest";
import { type PathForm, PathTemplate } from "./pathText";

let seed = 11;
const random = () => (seed = (seed * 16807) % 2147483647) - 1073741823;
// Around the table's end (4096 whole) and beyond it, with zeros, signs and
// every kind of cents.
const counts = [
  0, -0, 1, -1, 5, -5, 10, 50, 99, 100, 101, 105, 1000, 1005, 1050, -1050, 24700, 409599, 409600, -409600, 409650,
  12345678,
];

describe.each<PathForm>(["bytes", "joined"])("path template written as %s", (form) => {
  it("prints whole counts of hundredths as the shortest text of the value", () => {
    const template = new PathTemplate(["M", " ", ""], form);
    for (const count of [...counts, ...Array.from({ length: 5000 }, () => random() % 1_000_000)]) {
      expect([count, template.text([count, -count])]).toEqual([count, `M${count / 100} ${-count / 100}`]);
    }
  });

  it("puts the numbers between the fixed parts, however long the text", () => {
    const template = new PathTemplate(["M", " 24.7Q", " 0.02 ", " 0.05Z"], form);
    expect(template.text([-150, 1, 12345])).toBe("M-1.5 24.7Q0.01 0.02 123.45 0.05Z");
    expect(template.text([123456789, 987654321, -555555555])).toBe(
      "M1234567.89 24.7Q9876543.21 0.02 -5555555.55 0.05Z",
    );
    const long = new PathTemplate(["", ...Array.from({ length: 500 }, () => "L")], form);
    expect(long.text(Array.from({ length: 500 }, (_, i) => 1234567 + i))).toBe(
      Array.from({ length: 500 }, (_, i) => `${(1234567 + i) / 100}L`).join(""),
    );
  });

  it("prints what is no whole count as the engine does", () => {
    expect(new PathTemplate(["", " ", " ", ""], form).text([0.5, 1e21, NaN])).toBe(`${0.5 / 100} ${1e21 / 100} NaN`);
  });
});
