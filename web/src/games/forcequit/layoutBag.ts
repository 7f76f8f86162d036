// The bag the tower's layouts are drawn from: every single layout once, then
// five random combinations; a draw never repeats the layout shown last.
import type { TowerLayoutMemory } from "../contexts";
import { layoutKey, layoutNames, type LayoutChoice, type LayoutName } from "./tower";

export type Random = () => number;

function anyName(random: Random): LayoutName {
  return layoutNames[Math.min(layoutNames.length - 1, Math.floor(random() * layoutNames.length))];
}

export function newLayoutBag(random: Random): LayoutChoice[] {
  const bag: LayoutChoice[] = layoutNames.map((name) => [name]);
  for (let i = 0; i < 5; i++) {
    const count = random() < 0.6 ? 2 : 3;
    bag.push(Array.from({ length: count }, () => anyName(random)));
  }
  return bag;
}

export function drawLayout(
  bag: readonly LayoutChoice[],
  lastKey: string | null,
  random: Random,
): { layout: LayoutChoice; bag: LayoutChoice[] } {
  const from = bag.length > 0 ? bag : newLayoutBag(random);
  const fresh = from.map((_, i) => i).filter((i) => layoutKey(from[i]) !== lastKey);
  const candidates = fresh.length > 0 ? fresh : from.map((_, i) => i);
  const pick = candidates[Math.min(candidates.length - 1, Math.floor(random() * candidates.length))];
  return { layout: from[pick], bag: from.filter((_, i) => i !== pick) };
}

// The layouts of one game: its own bag, a first draw that avoids what the
// page's previous game drew first, and later draws that avoid the one in use.
export class LayoutDraws {
  private bag: LayoutChoice[] = [];

  constructor(
    private readonly page: TowerLayoutMemory,
    private readonly random: Random,
  ) {}

  first(): LayoutChoice {
    const layout = this.draw(this.page.lastFirst);
    this.page.lastFirst = layoutKey(layout);
    return layout;
  }

  next(current: LayoutChoice): LayoutChoice {
    return this.draw(layoutKey(current));
  }

  private draw(avoid: string | null): LayoutChoice {
    const drawn = drawLayout(this.bag, avoid, this.random);
    this.bag = drawn.bag;
    return drawn.layout;
  }
}
