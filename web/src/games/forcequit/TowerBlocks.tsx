// The tower's blocks, drawn at their starting places (the frame loop moves
// them after that). With reduced motion each block is a button that asks
// about its app.
import type { KeyboardEvent } from "react";
import type { RunningApp } from "../../bridge/types";
import { formatBytes } from "../../stores/formatBytes";
import { blockTransform, type SceneElements } from "./sceneElements";
import type { TowerBlock } from "./blockMeasures";

function blockLayout(block: TowerBlock): "upright" | "inline" | "stacked" {
  if (block.upright) return "upright";
  return block.w >= 120 ? "inline" : "stacked";
}

function pressHandlers(app: RunningApp, size: string, pick: (app: RunningApp) => void) {
  return {
    role: "button",
    tabIndex: 0,
    "aria-label": `${app.name}, ${size}`,
    onClick: () => pick(app),
    onKeyDown: (event: KeyboardEvent) => {
      if (event.key !== "Enter" && event.key !== " ") return;
      event.preventDefault();
      pick(app);
    },
  };
}

export interface TowerBlocksProps {
  blocks: readonly TowerBlock[];
  // A rebuild replaces every block element.
  rebuild: number;
  marked: readonly number[];
  gonePid: number | null;
  scene: SceneElements;
  // Present only with reduced motion.
  pick: ((app: RunningApp) => void) | null;
}

export function TowerBlocks({ blocks, rebuild, marked, gonePid, scene, pick }: TowerBlocksProps) {
  return blocks.map((block, i) => {
    const { app } = block;
    const size = formatBytes(app.bytes);
    return (
      <div
        key={`${rebuild}-${i}`}
        className="forcequit-block"
        ref={(el) => void (scene.blocks[i] = el)}
        data-layout={blockLayout(block)}
        data-kind={app.kind}
        data-fallen={marked.includes(app.pid) ? "true" : undefined}
        data-gone={gonePid === app.pid ? "true" : undefined}
        style={{ width: block.w, height: block.h, transform: blockTransform(block.x, block.y, block.w, block.h, 0) }}
        {...(pick ? pressHandlers(app, size, pick) : {})}
      >
        <span className="forcequit-label">
          <span className="forcequit-name">{app.name}</span>
          <span className="forcequit-size numerals">{size}</span>
        </span>
      </div>
    );
  });
}
