// Plug it in: drag the plug into the bobbing socket to switch Wi-Fi on (the
// socket throws the first inserts back), or pull it out until the cable gives.
import { useRef } from "react";
import type { ToggleContext } from "../contexts";
import { useGameLoop } from "../kit/gameLoop";
import { Plug } from "./plug";
import { plugCommitDelayMs, plugScene } from "./plugMath";
import { followDrag } from "./pointerDrag";
import "./plug.css";

export function PlugGame({ ctx }: { ctx: ToggleContext }) {
  const cableRef = useRef<SVGPolylineElement>(null);
  const socketRef = useRef<SVGGElement>(null);
  const plugRef = useRef<SVGGElement>(null);
  const grabRef = useRef<SVGRectElement>(null);
  const statusRef = useRef<HTMLDivElement>(null);
  const { width, height } = ctx.bounds;
  const scene = plugScene(width, height);
  const { socketFace: s, socketY: f } = scene;

  const game = useGameLoop(
    ctx,
    (root) => {
      const grab = grabRef.current;
      if (!grab) return;
      const { sounds, difficulty, reducedMotion, target, commit, random } = ctx;
      let commitTimer: ReturnType<typeof setTimeout> | undefined;
      const plug = new Plug({
        width,
        height,
        target,
        tuning: difficulty,
        reducedMotion,
        random,
        effects: {
          play: (name, gain) => sounds.play(name, { gain }),
          finish: (pluggedIn) => {
            commitTimer = setTimeout(() => commit(pluggedIn), plugCommitDelayMs);
          },
        },
      });

      let shownStatus = "";
      let live = "";
      const draw = (dt: number) => {
        const { x, y, rotation } = plug.drawn();
        plugRef.current?.setAttribute("transform", `translate(${x.toFixed(2)} ${y.toFixed(2)}) rotate(${rotation})`);
        socketRef.current?.setAttribute("transform", `translate(0 ${plug.socket.toFixed(2)})`);
        plug.stepCable(dt, x, y);
        cableRef.current?.setAttribute("points", plug.rope.points());
        const status = plug.taunt ?? plug.status;
        const isLive = String(plug.status === "connected");
        if (statusRef.current && (status !== shownStatus || isLive !== live)) {
          statusRef.current.textContent = shownStatus = status;
          statusRef.current.dataset.live = live = isLive;
        }
      };
      draw(0);
      return {
        pointer: () =>
          followDrag(grab, root, {
            down: ({ x, y }) => plug.press(x, y),
            move: ({ x, y }) => plug.move(x, y),
            end: () => plug.release(),
          }),
        frame: ({ dt, now }) => {
          plug.frame(dt, now);
          draw(dt);
        },
        dispose: () => clearTimeout(commitTimer),
      };
    },
    [width, height],
  );

  return (
    <div className="plug" ref={game.element} tabIndex={-1}>
      <svg className="plug-svg" viewBox={`0 0 ${width} ${height}`} aria-hidden="true">
        <polyline className="plug-cable" ref={cableRef} />
        <g ref={socketRef}>
          <rect className="plug-socket-body" x={s} y={f - 34} width={30} height={68} rx={2} />
          <rect className="plug-socket-slot" x={s} y={f - 13} width={11} height={26} />
          <circle className="plug-socket-slot" cx={s + 20} cy={f - 23} r={2} />
          <circle className="plug-socket-slot" cx={s + 20} cy={f + 23} r={2} />
        </g>
        <g ref={plugRef}>
          <rect className="plug-body" x={-22} y={-13} width={44} height={26} rx={2} />
          <rect className="plug-body" x={21} y={-7} width={10} height={14} rx={1} />
          <rect className="plug-key" x={-15} y={-8} width={14} height={3} />
          <rect className="plug-grab" ref={grabRef} x={-30} y={-23} width={70} height={46} />
        </g>
      </svg>
      <div className="plug-status status-legend" ref={statusRef} />
    </div>
  );
}
