import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { levelContext, withFakeGameClock } from "../../../test/gameContexts";
import { CalculateGame } from "./CalculateGame";

withFakeGameClock();

// A 3 x 4 x 5 box: draws 0.3 -> 3, 0.5 -> 4, then c from 1..8 with 0.55 -> 5,
// from the context's chance alone.
function openBox() {
  const draws = [0.3, 0.5, 0.55];
  vi.spyOn(Math, "random").mockReturnValue(0.99);
  const recorded = levelContext({ random: () => draws.shift() ?? 0 });
  const view = render(<CalculateGame ctx={recorded.ctx} />);
  const field = screen.getByRole<HTMLInputElement>("textbox", { name: "The volume of a box 3 by 4 by 5" });
  const button = screen.getByRole("button", { name: "answer" });
  const verdict = view.container.querySelector(".calc-verdict")!;
  return { ...recorded, view, field, button, verdict };
}

describe("CalculateGame", () => {
  it("draws the box's edges and takes the keyboard focus with an empty, unanswerable field", () => {
    const t = openBox();
    expect([...t.view.container.querySelectorAll(".calc-edge text")].map((e) => e.textContent)).toEqual([
      "3",
      "4",
      "5",
    ]);
    expect(document.activeElement).toBe(t.field);
    expect(t.button).toBeDisabled();
    expect(t.verdict.textContent).toBe(" ");
  });

  it("keeps only the first three digits of what is typed", () => {
    const t = openBox();
    fireEvent.change(t.field, { target: { value: "1a2b3c4" } });
    expect(t.field.value).toBe("123");
    expect(t.button).toBeEnabled();
  });

  it.each([
    ["60", 60, "correct.", "chime"],
    ["58", 58, "close. it was 60.", "thud"],
    ["57", 57, "wrong. it was 60. fine.", "thud"],
    ["150", 100, "wrong. it was 60. fine.", "thud"],
  ])("answering %s commits %s 900 ms after the verdict %j", (typed, level, text, sound) => {
    const t = openBox();
    fireEvent.change(t.field, { target: { value: typed } });
    fireEvent.submit(t.field.form!);
    expect(t.verdict.textContent).toBe(text);
    expect(t.played).toEqual([[sound, { gain: 0.6 }]]);
    expect(t.field).toBeDisabled();
    expect(t.button).toBeDisabled();
    act(() => {
      vi.advanceTimersByTime(899);
    });
    expect(t.ctx.commit).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(t.ctx.commit).toHaveBeenCalledTimes(1);
    expect(t.ctx.commit).toHaveBeenCalledWith(level);
    expect(t.ctx.preview).not.toHaveBeenCalled();
  });

  it("does nothing on Enter in an empty field and answers only once", () => {
    const t = openBox();
    fireEvent.submit(t.field.form!);
    expect(t.verdict.textContent).toBe(" ");
    fireEvent.change(t.field, { target: { value: "12" } });
    fireEvent.submit(t.field.form!);
    fireEvent.submit(t.field.form!);
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(t.played).toHaveLength(1);
    expect(t.ctx.commit).toHaveBeenCalledTimes(1);
  });
});
