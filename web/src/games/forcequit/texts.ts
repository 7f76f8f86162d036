// Force Quit's head line and loading text, shared by its definition (the
// stage shows them while the game's view loads) and by the view itself.
import { formatBytes } from "../../stores/formatBytes";
import type { MemoryContext } from "../contexts";

export const forceQuitLoadingText = "reading memory";

export function memoryHeadLine(ctx: Pick<MemoryContext, "used" | "total">): string {
  return `Memory used ${formatBytes(ctx.used)} of ${Math.round(ctx.total / 2 ** 30)} GB`;
}
