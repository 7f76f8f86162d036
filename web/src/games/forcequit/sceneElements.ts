// The elements the frame loop moves: blocks, ball, the two bands and the
// preview dots, written straight from each frame instead of re-rendered.
import type { TowerRound } from "./round";
import { ballRadius, previewDotRadius, type Vec } from "./sling";

export function blockTransform(x: number, y: number, w: number, h: number, angle: number): string {
  return `translate(${(x - w / 2).toFixed(2)}px, ${(y - h / 2).toFixed(2)}px) rotate(${angle.toFixed(4)}rad)`;
}

export function ballTransform(at: Vec): string {
  return `translate(${(at.x - ballRadius).toFixed(2)}px, ${(at.y - ballRadius).toFixed(2)}px)`;
}

export class SceneElements {
  readonly blocks: (HTMLElement | null)[] = [];
  readonly dots: (SVGCircleElement | null)[] = [];
  ball: HTMLElement | null = null;
  backBand: SVGLineElement | null = null;
  frontBand: SVGLineElement | null = null;
  // What was last written, so that unchanged frames write nothing.
  private shownDots: readonly Vec[] | null = null;
  private shownPouch = "";

  draw(round: TowerRound): void {
    round.world.pieces.forEach(({ block, body }, i) => {
      const el = this.blocks[i];
      if (el) el.style.transform = blockTransform(body.position.x, body.position.y, block.w, block.h, body.angle);
    });
    const pouch = round.pouchAt();
    if (this.ball) this.ball.style.transform = ballTransform(round.ball?.position ?? pouch);
    this.drawBands(pouch);
    this.drawDots(round.dots);
  }

  private drawBands(pouch: Vec): void {
    const shown = `${pouch.x.toFixed(2)} ${pouch.y.toFixed(2)}`;
    if (shown === this.shownPouch) return;
    this.shownPouch = shown;
    for (const band of [this.backBand, this.frontBand]) {
      band?.setAttribute("x2", pouch.x.toFixed(2));
      band?.setAttribute("y2", pouch.y.toFixed(2));
    }
  }

  private drawDots(dots: readonly Vec[]): void {
    if (dots === this.shownDots) return;
    this.shownDots = dots;
    this.dots.forEach((dot, i) => {
      if (!dot) return;
      const at = dots[i];
      dot.setAttribute("r", at ? previewDotRadius(i).toFixed(2) : "0");
      if (at) {
        dot.setAttribute("cx", at.x.toFixed(1));
        dot.setAttribute("cy", at.y.toFixed(1));
      }
    });
  }
}
