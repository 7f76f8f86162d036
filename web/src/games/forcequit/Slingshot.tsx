// The slingshot in two layers around the tower: behind it the preview dots,
// the back band and the fork; in front of it the ball and the front band.
import { ballTransform, type SceneElements } from "./sceneElements";
import { maxPreviewDots, slingScene } from "./sling";

interface SlingLayerProps {
  scene: SceneElements;
  width: number;
  height: number;
}

export function SlingBack({ scene, width, height }: SlingLayerProps) {
  const { groundY, forkTop: f, rest } = slingScene(height);
  return (
    <svg className="forcequit-sling" viewBox={`0 0 ${width} ${height}`} aria-hidden="true">
      <g className="forcequit-arc">
        {Array.from({ length: maxPreviewDots }, (_, i) => (
          <circle key={i} r={0} ref={(el) => void (scene.dots[i] = el)} />
        ))}
      </g>
      <line
        className="forcequit-band"
        ref={(el) => void (scene.backBand = el)}
        x1={141}
        y1={f}
        x2={rest.x}
        y2={rest.y}
      />
      <path className="forcequit-fork" d={`M130 ${groundY} V${f + 26} L119 ${f} M130 ${f + 26} L141 ${f}`} />
    </svg>
  );
}

export function SlingFront({ scene, width, height }: SlingLayerProps) {
  const { forkTop: f, rest } = slingScene(height);
  return (
    <>
      <div className="forcequit-ball" ref={(el) => void (scene.ball = el)} style={{ transform: ballTransform(rest) }} />
      <svg className="forcequit-sling forcequit-sling-front" viewBox={`0 0 ${width} ${height}`} aria-hidden="true">
        <line
          className="forcequit-band"
          ref={(el) => void (scene.frontBand = el)}
          x1={119}
          y1={f}
          x2={rest.x}
          y2={rest.y}
        />
      </svg>
    </>
  );
}
