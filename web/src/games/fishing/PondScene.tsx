// The pond's SVG as first drawn: rod, line, splash, water, sand, kelp, fish and
// hook. What moves is registered in `drawn` for the frame loop to write.
import { memo, useLayoutEffect } from "react";
import {
  fishBody,
  fishMouthLine,
  fishTail,
  fishPlace,
  fishScale,
  hookPath,
  kelpPath,
  type KelpStrand,
  rodPath,
  sandPath,
  shacklePath,
  wavePath,
  wifiArc,
} from "./fishingDraw";
import { type Fish, type SceneGeometry, truncateName } from "./fishingMath";
import type { PondElements } from "./pondDrawing";

const wifiArcs = [3, 6, 9].map(wifiArc);

interface PondSceneProps {
  scene: SceneGeometry;
  strands: readonly KelpStrand[];
  fish: readonly Fish[];
  frozen: boolean;
  drawn: PondElements;
}

// Drawn again only when its props change, so React never puts back the first
// places of what the frame loop has moved.
export const PondScene = memo(function PondScene({ scene, strands, fish, frozen, drawn: els }: PondSceneProps) {
  const { width, height } = scene;
  // Whatever React wrote, the next frame writes its own attributes over it.
  useLayoutEffect(() => els.forget());
  return (
    <svg className="fishing-svg" viewBox={`0 0 ${width} ${height}`} width={width} height={height} aria-hidden="true">
      <g ref={(el) => void (els.rod = el)} className="fishing-rod-group">
        <path ref={(el) => void (els.rodPath = el)} className="fishing-rod" d={rodPath(scene, 0)} />
      </g>
      <path
        ref={(el) => void (els.line = el)}
        className="fishing-line"
        d={`M${scene.hookColumn} ${scene.restTip.y}L${scene.hookColumn} ${scene.hookRest}`}
      />
      {[0, 1, 2].map((k) => (
        <path
          key={k}
          ref={(el) => void (els.splash[k] = el)}
          className="fishing-splash"
          d="M0-2V2"
          visibility="hidden"
        />
      ))}
      <path
        ref={(el) => void (els.water = el)}
        className="fishing-water"
        data-frozen={frozen}
        d={wavePath(width, scene.waterLine, 0)}
      />
      <path className="fishing-sand" d={sandPath(width, scene.sandLine)} />
      {strands.map((strand, i) => {
        const path = kelpPath(strand.base, strand.height, strand.phase, 0);
        return (
          <g key={i}>
            <path ref={(el) => void (els.kelp[i] = el)} className="fishing-kelp" d={path.outline} />
            {strand.rib ? (
              <path ref={(el) => void (els.ribs[i] = el)} className="fishing-kelp-rib" d={path.rib} />
            ) : null}
          </g>
        );
      })}
      {fish.map((one, i) => (
        <g key={one.network.ssid} data-ssid={one.network.ssid} data-secure={one.network.secure}>
          <g
            ref={(el) => void (els.fish[i] = el)}
            className="fishing-fish"
            transform={fishPlace(Math.round(one.x * 100), Math.round(one.y * 100))}
          >
            <g ref={(el) => void (els.shapes[i] = el)} transform={fishScale(one.dir, one.size)}>
              <path className="fishing-body" d={fishTail} />
              <path className="fishing-body" d={fishBody} />
              <g transform="translate(-3 0)">
                {wifiArcs.map((d) => (
                  <path key={d} className="fishing-wifi" d={d} />
                ))}
                <circle className="fishing-ink" cx={0} cy={4} r={1.5} />
              </g>
              <circle className="fishing-ink" cx={14} cy={-4} r={1.7} />
              <path className="fishing-wifi" d={fishMouthLine} />
              {one.network.secure ? (
                <g transform="translate(-14 6)">
                  <path className="fishing-shackle" d={shacklePath} />
                  <rect className="fishing-ink" x={-3.4} y={0} width={6.8} height={5.4} rx={0.8} />
                </g>
              ) : null}
            </g>
            <text ref={(el) => void (els.names[i] = el)} className="fishing-name" x={0} y={24} textAnchor="middle">
              {truncateName(one.network.ssid)}
            </text>
          </g>
        </g>
      ))}
      <path
        ref={(el) => void (els.hook = el)}
        className="fishing-hook"
        d={hookPath}
        transform={`translate(${scene.hookColumn} ${scene.hookRest})`}
      />
    </svg>
  );
});
