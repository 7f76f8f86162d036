// Force Quit: the running apps stand as a tower of blocks sized by their
// memory; a slingshot knocks blocks off, and the biggest app knocked off is
// offered for a real force quit. "Try again" brings the app back bigger.
import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { formatBytes } from "../../stores/formatBytes";
import type { MemoryContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import type { RunningApp } from "../../bridge/types";
import { drawLayout, type Random } from "./layoutBag";
import { TowerRound } from "./round";
import { biggestApp, cameBackBigger, maxPreviewDots, previewDotRadius, slingScene, type Vec } from "./sling";
import { forceQuitLoadingText, memoryHeadLine } from "./texts";
import { buildTower, layoutKey, towerArea, type LayoutChoice, type TowerBlock } from "./tower";
import "./forcequit.css";

type Phase = "loading" | "aiming" | "asking" | "quitting";

interface GameState {
  apps: RunningApp[] | null;
  phase: Phase;
  chosen: RunningApp | null;
  gonePid: number | null;
  layout: LayoutChoice;
  rebuild: number;
  // Pids of the blocks shown as knocked out.
  marked: readonly number[];
}

const noteMs = 1400;
const commitDelayMs = 160;
const towerLeft = 180;
const towerCeiling = 40;

// The layout the previous game of this page drew first.
let pageLastLayout: string | null = null;

// Where the layout draws take their chances; tests may replace it.
export const layoutRandom: { current: Random } = { current: Math.random };

function blockLayout(block: TowerBlock): "upright" | "inline" | "stacked" {
  if (block.upright) return "upright";
  return block.w >= 120 ? "inline" : "stacked";
}

function blockTransform(x: number, y: number, w: number, h: number, angle: number): string {
  return `translate(${(x - w / 2).toFixed(2)}px, ${(y - h / 2).toFixed(2)}px) rotate(${angle.toFixed(4)}rad)`;
}

export function ForceQuitGame({ ctx }: { ctx: MemoryContext }) {
  const { width, height } = ctx.bounds;
  const reduced = ctx.reducedMotion;
  const ctxRef = useRef(ctx);
  ctxRef.current = ctx;
  const [head] = useState(() => memoryHeadLine(ctx));
  const [state, setState] = useState<GameState>({
    apps: null,
    phase: "loading",
    chosen: null,
    gonePid: null,
    layout: ["column"],
    rebuild: 0,
    marked: [],
  });
  const stateRef = useRef(state);
  stateRef.current = state;
  const bagRef = useRef<LayoutChoice[]>([]);
  const aliveRef = useRef(true);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const fieldRef = useRef<HTMLDivElement>(null);
  const noteRef = useRef<HTMLSpanElement>(null);
  const blockEls = useRef<(HTMLDivElement | null)[]>([]);
  const ballRef = useRef<HTMLDivElement>(null);
  const backBandRef = useRef<SVGLineElement>(null);
  const frontBandRef = useRef<SVGLineElement>(null);
  const dotEls = useRef<(SVGCircleElement | null)[]>([]);
  const roundRef = useRef<TowerRound | null>(null);
  const tryAgainRef = useRef<HTMLButtonElement>(null);
  const questionId = useId();
  const scene = slingScene(height);
  const { groundY, forkTop: f } = scene;

  const later = useCallback((fn: () => void, ms: number) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      fn();
    }, ms);
    timers.current.add(timer);
  }, []);

  // One note at a time; it clears itself unless replaced meanwhile.
  const note = useCallback(
    (text: string) => {
      const line = noteRef.current;
      if (!line) return;
      line.textContent = text;
      later(() => {
        if (line.textContent === text) line.textContent = "";
      }, noteMs);
    },
    [later],
  );

  const nextLayout = useCallback((avoid: string | null) => {
    const drawn = drawLayout(bagRef.current, avoid, layoutRandom.current);
    bagRef.current = drawn.bag;
    return drawn.layout;
  }, []);

  // Opening: read the apps once, biggest first.
  useEffect(() => {
    aliveRef.current = true;
    let current = true;
    const pending = timers.current;
    ctxRef.current.listApps().then(
      (list) => {
        if (!current) return;
        const apps = [...list].sort((a, b) => b.bytes - a.bytes);
        const layout = nextLayout(pageLastLayout);
        pageLastLayout = layoutKey(layout);
        setState((s) => ({ ...s, apps, layout, phase: "aiming" }));
      },
      () => {
        if (current) setState((s) => ({ ...s, apps: [], phase: "aiming" }));
      },
    );
    fieldRef.current?.focus({ preventScroll: true });
    return () => {
      current = false;
      aliveRef.current = false;
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, [nextLayout]);

  const blocks = useMemo(
    () =>
      state.apps
        ? buildTower(
            state.apps,
            towerArea({ width, groundY: height - 22, ceiling: towerCeiling, left: towerLeft }),
            state.layout,
          )
        : [],
    [state.apps, state.layout, width, height],
  );

  const choose = useCallback((chosen: RunningApp, marked: RunningApp[]) => {
    setState((s) => ({ ...s, phase: "asking", chosen, marked: marked.map((a) => a.pid) }));
  }, []);

  // A fresh physics world for every tower; with reduced motion nothing moves.
  useEffect(() => {
    if (reduced || blocks.length === 0) return;
    const { difficulty, sounds } = ctxRef.current;
    const round = new TowerRound(blocks, { width, height }, difficulty, {
      play: (name, options) => sounds.play(name, options),
    });
    roundRef.current = round;
    return () => {
      roundRef.current = null;
      round.dispose();
    };
  }, [blocks, state.rebuild, reduced, width, height]);

  // The one frame loop: physics, then every moving element written directly.
  useEffect(() => {
    let shownDots: Vec[] | null = null;
    let pouchShown = "";
    const drawDots = (dots: Vec[]) => {
      if (dots === shownDots) return;
      shownDots = dots;
      dotEls.current.forEach((dot, i) => {
        if (!dot) return;
        const at = dots[i];
        dot.setAttribute("r", at ? previewDotRadius(i).toFixed(2) : "0");
        if (at) {
          dot.setAttribute("cx", at.x.toFixed(1));
          dot.setAttribute("cy", at.y.toFixed(1));
        }
      });
    };
    return startFrameLoop(({ now }) => {
      const round = roundRef.current;
      if (!round) return;
      const fallen = round.frame(now, stateRef.current.phase === "aiming");
      round.world.pieces.forEach(({ block, body }, i) => {
        const el = blockEls.current[i];
        if (el) el.style.transform = blockTransform(body.position.x, body.position.y, block.w, block.h, body.angle);
      });
      const pouch = round.pouchAt();
      const ball = round.ball?.position ?? pouch;
      if (ballRef.current) {
        ballRef.current.style.transform = `translate(${(ball.x - 8).toFixed(2)}px, ${(ball.y - 8).toFixed(2)}px)`;
      }
      const pouchText = `${pouch.x.toFixed(2)} ${pouch.y.toFixed(2)}`;
      if (pouchText !== pouchShown) {
        pouchShown = pouchText;
        for (const band of [backBandRef.current, frontBandRef.current]) {
          band?.setAttribute("x2", pouch.x.toFixed(2));
          band?.setAttribute("y2", pouch.y.toFixed(2));
        }
      }
      drawDots(round.dots);
      if (!fallen) return;
      const apps = stateRef.current.apps ?? [];
      const knocked = apps.filter((app) => fallen.some((b) => b.app === app));
      const chosen = biggestApp(knocked);
      if (chosen) choose(chosen, knocked);
      else note("missed");
    });
  }, [choose, note]);

  const toField = (event: { clientX: number; clientY: number }): Vec => {
    const rect = fieldRef.current!.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };

  const onPointerDown = (event: React.PointerEvent<HTMLDivElement>) => {
    const round = roundRef.current;
    if (!round || stateRef.current.phase !== "aiming") return;
    if (!round.press(toField(event))) return;
    try {
      event.currentTarget.setPointerCapture(event.pointerId);
    } catch {
      // A synthetic pointer cannot be captured; the field still follows it.
    }
    event.currentTarget.dataset.pulling = "true";
  };
  const onPointerMove = (event: React.PointerEvent<HTMLDivElement>) => {
    roundRef.current?.move(toField(event));
  };
  const onPointerEnd = (event: React.PointerEvent<HTMLDivElement>) => {
    const round = roundRef.current;
    if (!round?.pulling) return;
    round.release();
    delete event.currentTarget.dataset.pulling;
    if (event.currentTarget.hasPointerCapture?.(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
  };

  const pick = (app: RunningApp) => {
    if (!reduced || stateRef.current.phase !== "aiming") return;
    choose(app, [app]);
  };
  const onBlockKey = (event: KeyboardEvent, app: RunningApp) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    pick(app);
  };

  const asking = state.phase === "asking" || state.phase === "quitting";
  useEffect(() => {
    if (state.phase === "asking") tryAgainRef.current?.focus({ preventScroll: true });
  }, [state.phase]);

  const quit = () => {
    const { chosen, phase } = stateRef.current;
    if (!chosen || phase !== "asking") return;
    setState((s) => ({ ...s, phase: "quitting" }));
    ctx.forceQuit(chosen).then(
      () => {
        if (!aliveRef.current) return;
        setState((s) => ({ ...s, gonePid: chosen.pid }));
        ctxRef.current.sounds.play("pop", { gain: 1 });
        later(() => ctxRef.current.commit(chosen.name), commitDelayMs);
      },
      () => {
        if (!aliveRef.current) return;
        const layout = nextLayout(layoutKey(stateRef.current.layout));
        setState((s) => ({
          ...s,
          phase: "aiming",
          chosen: null,
          marked: [],
          layout,
          rebuild: s.rebuild + 1,
        }));
        note("it would not go");
      },
    );
  };

  const tryAgain = () => {
    const { chosen, phase, apps } = stateRef.current;
    if (!chosen || !apps || phase !== "asking") return;
    const layout = nextLayout(layoutKey(stateRef.current.layout));
    setState((s) => ({
      ...s,
      apps: cameBackBigger(apps, chosen, ctx.difficulty.forceQuitLeak),
      layout,
      rebuild: s.rebuild + 1,
      phase: "aiming",
      chosen: null,
      marked: [],
    }));
    ctx.sounds.play("pump", { gain: 0.4 });
    note("it came back bigger");
  };

  const { rest } = scene;
  return (
    <div className="forcequit">
      <div
        className="forcequit-field"
        ref={fieldRef}
        tabIndex={-1}
        data-reduced={String(reduced)}
        data-tower={state.apps ? layoutKey(state.layout) : undefined}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
      >
        {reduced ? null : (
          <svg className="forcequit-sling" viewBox={`0 0 ${width} ${height}`} aria-hidden="true">
            <g className="forcequit-arc">
              {Array.from({ length: maxPreviewDots }, (_, i) => (
                <circle key={i} r={0} ref={(el) => void (dotEls.current[i] = el)} />
              ))}
            </g>
            <line className="forcequit-band" ref={backBandRef} x1={141} y1={f} x2={rest.x} y2={rest.y} />
            <path
              className="forcequit-fork"
              d={`M130 ${groundY} V${f + 26} L119 ${f} M130 ${f + 26} L141 ${f}`}
            />
          </svg>
        )}
        {blocks.map((block, i) => {
          const { app } = block;
          const size = formatBytes(app.bytes);
          return (
            <div
              key={`${state.rebuild}-${i}`}
              className="forcequit-block"
              ref={(el) => void (blockEls.current[i] = el)}
              data-layout={blockLayout(block)}
              data-kind={app.kind}
              data-fallen={state.marked.includes(app.pid) ? "true" : undefined}
              data-gone={state.gonePid === app.pid ? "true" : undefined}
              style={{
                width: block.w,
                height: block.h,
                transform: blockTransform(block.x, block.y, block.w, block.h, 0),
              }}
              {...(reduced
                ? {
                    role: "button",
                    tabIndex: 0,
                    "aria-label": `${app.name}, ${size}`,
                    onClick: () => pick(app),
                    onKeyDown: (event: KeyboardEvent) => onBlockKey(event, app),
                  }
                : {})}
            >
              <span className="forcequit-label">
                <span className="forcequit-name">{app.name}</span>
                <span className="forcequit-size numerals">{size}</span>
              </span>
            </div>
          );
        })}
        {reduced ? null : (
          <>
            <div
              className="forcequit-ball"
              ref={ballRef}
              style={{ transform: `translate(${rest.x - 8}px, ${rest.y - 8}px)` }}
            />
            <svg className="forcequit-sling forcequit-sling-front" viewBox={`0 0 ${width} ${height}`} aria-hidden="true">
              <line className="forcequit-band" ref={frontBandRef} x1={119} y1={f} x2={rest.x} y2={rest.y} />
            </svg>
          </>
        )}
        <div className="forcequit-ground" style={{ top: groundY }} />
      </div>
      <div className="forcequit-head">
        <span className="legend numerals">{head}</span>
        <span className="forcequit-note legend" aria-live="polite" ref={noteRef} />
      </div>
      {state.phase === "loading" ? <div className="forcequit-empty">{forceQuitLoadingText}</div> : null}
      {state.apps?.length === 0 ? <div className="forcequit-empty">nothing is running. suspicious.</div> : null}
      {asking && state.chosen ? (
        <div className="forcequit-sheet" role="alertdialog" aria-labelledby={questionId}>
          <p className="forcequit-question" id={questionId}>
            Are you sure you want to force quit {`\u201c${state.chosen.name}\u201d`}?
          </p>
          <p className="forcequit-warning">You will lose any unsaved changes.</p>
          <div className="forcequit-actions">
            <button type="button" className="forcequit-button" disabled={state.phase !== "asking"} onClick={quit}>
              {state.phase === "quitting" ? "Quitting" : "Yes"}
            </button>
            <button
              type="button"
              className="forcequit-button"
              data-primary="true"
              ref={tryAgainRef}
              disabled={state.phase !== "asking"}
              onClick={tryAgain}
            >
              Try again
            </button>
          </div>
        </div>
      ) : null}
    </div>
  );
}
