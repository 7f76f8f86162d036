// One run of the answer sheet, apart from the canvas: strokes mark the
// bubbles they cross, the marked rows are the value, and the settle bar
// locks it in once the user rests.
import type { LevelContext } from "../contexts";
import type { Point } from "../kit/rope";
import { SettlingRun } from "../kit/settlingRun";
import {
  cellIndex,
  countMarkedRows,
  emptyMarks,
  hitBubble,
  interpolateStroke,
  Mark,
  markBubble,
  type Marks,
  type SheetLayout,
} from "./sheet";

export type ScantronContext = Pick<LevelContext, "difficulty" | "sounds" | "commit" | "random">;

export interface ScantronOutput {
  // Draws the marks; called in a frame after some cell changed.
  draw: (marks: Marks) => void;
  // Writes the big number; called only when the value changes.
  show: (text: string) => void;
}

// The value is the number of rows with a dark mark.
export class ScantronRun extends SettlingRun {
  readonly marks: Marks = emptyMarks();
  private drawing = false;
  private last: Point | undefined;
  // The bubble the stroke is passing over now: the points of one pass fall
  // on it every half row, and one pass marks it once.
  private passing: number | undefined;
  private dirty = true;

  constructor(
    private readonly ctx: ScantronContext,
    private readonly layout: SheetLayout,
    private readonly output: ScantronOutput,
  ) {
    super(ctx, { settleMs: ctx.difficulty.paintSettleMs, lockedBar: "full" });
    this.showText((text) => output.show(text));
  }

  // A press; false once locked (the press is not taken).
  press(point: Point, now: number): boolean {
    if (this.settle.locked) return false;
    this.drawing = true;
    this.passing = undefined;
    this.settle.input(now);
    this.mark(point, now);
    this.last = point;
    return true;
  }

  drag(point: Point, now: number): void {
    if (!this.drawing || this.settle.locked) return;
    const from = this.last ?? point;
    for (const p of interpolateStroke(from, point, this.layout.rowHeight / 2)) this.mark(p, now);
    this.last = point;
  }

  release(now: number): void {
    if (!this.drawing) return;
    this.drawing = false;
    this.last = undefined;
    this.passing = undefined;
    this.settle.input(now);
  }

  frame(now: number, bar: HTMLElement | null): void {
    if (this.dirty) {
      this.dirty = false;
      this.output.draw(this.marks);
    }
    this.value = countMarkedRows(this.marks);
    this.showText((text) => this.output.show(text));
    this.settle.frame(now, this.drawing, bar);
  }

  erase(): void {
    if (this.settle.locked) return;
    this.marks.fill(Mark.Empty);
    this.value = 0;
    this.dirty = true;
    this.showText((text) => this.output.show(text));
    this.settle.reset();
    this.ctx.sounds.play("detach", { gain: 0.45 });
  }

  private mark(point: Point, now: number): void {
    const hit = hitBubble(point.x, point.y, this.layout);
    const cell = hit ? cellIndex(hit.row, hit.bubble) : undefined;
    if (cell === this.passing) return;
    this.passing = cell;
    if (cell === undefined) return;
    const before = this.marks[cell] as Mark;
    const after = markBubble(before, this.ctx.difficulty.scantronLightChance, this.ctx.random);
    if (after === before) return;
    this.marks[cell] = after;
    this.dirty = true;
    this.settle.input(now);
    if (after === Mark.Dark) this.ctx.sounds.play("tick", { gain: 0.22, rate: 1.5 });
  }
}
