// The slingshot in two layers around the tower: behind it the preview dots,
// the back band and the fork; in front of it the ball and the front band.
import { ballTransform, type SceneElements } from "./sceneElements";
import { maxPreviewDots, slingScene, type Vec } from "./sling";

interface SlingLayerProps {
  scene: SceneElements;
  width: number;
  height: number;
}

// A band from a fork tip to the pouch at rest; the frame loop moves its pouch end.
function Band({ tip, rest, attach }: { tip: Vec; rest: Vec; attach: (el: SVGLineElement | null) => void }) {
  return <line className="forcequit-band" ref={attach} x1={tip.x} y1={tip.y} x2={rest.x} y2={rest.y} />;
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
      <Band tip={{ x: 141, y: f }} rest={rest} attach={(el) => void (scene.backBand = el)} />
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
        <Band tip={{ x: 119, y: f }} rest={rest} attach={(el) => void (scene.frontBand = el)} />
      </svg>
    </>
  );
}
