// A game's loading state as the stage draws it while the game's view is on
// its way: the head line and loading text of the game's definition, placed
// where the game draws its own, so nothing moves when the view takes over.
import type { GameDefinition } from "../types";

export function StageLoading({ game, ctx }: { game: GameDefinition; ctx: unknown }) {
  const { loading } = game;
  if (!loading) return null;
  return (
    <div className="game-loading" aria-busy="true">
      <div className="game-loading-head">
        <span className="legend numerals">{loading.head(ctx)}</span>
      </div>
      <div className="game-loading-text">{loading.text}</div>
    </div>
  );
}
