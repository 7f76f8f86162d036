// Go fishing: the scanned networks swim as fish; hold the pointer or Space to
// let the line down, and the fish that bites is the network offered for joining.
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import { signalBars } from "../../bridge/shared";
import type { NetworkContext } from "../contexts";
import { startFrameLoop } from "../kit/frameLoop";
import {
  caughtTransform,
  fishBody,
  fishMouthLine,
  fishTail,
  fishTransform,
  hookPath,
  kelpPath,
  kelpStrands,
  linePath,
  rodPath,
  rodTransform,
  sandPath,
  shacklePath,
  splashMs,
  splashStrokes,
  wavePath,
  wifiArc,
} from "./fishingDraw";
import {
  type Fish,
  pickFishNetworks,
  rodTip,
  sceneGeometry,
  signalTickDelays,
  truncateName,
} from "./fishingMath";
import { holdPointer } from "./pointerHold";
import { type FishingPhase, Pond } from "./pond";
import "./fishing.css";

export const joinCommitDelayMs = 260;
export const escapedMs = 1300;
const barHeights = [5, 9, 13, 17];
const wifiArcs = [3, 6, 9].map(wifiArc);
const statusTexts: Partial<Record<FishingPhase, string>> = {
  scanning: "scanning",
  frozen: "frozen over",
  empty: "nothing biting",
};
const cardPhases: FishingPhase[] = ["asking", "password", "joining", "escaped"];

interface Drawn {
  rod: SVGGElement | null;
  rodPath: SVGPathElement | null;
  line: SVGPathElement | null;
  splash: (SVGPathElement | null)[];
  water: SVGPathElement | null;
  kelp: (SVGPathElement | null)[];
  ribs: (SVGPathElement | null)[];
  fish: (SVGGElement | null)[];
  names: (SVGTextElement | null)[];
  hook: SVGPathElement | null;
}

export function FishingGame({ ctx }: { ctx: NetworkContext }) {
  const ctxRef = useRef(ctx);
  ctxRef.current = ctx;
  const { width, height } = ctx.bounds;
  const scene = useMemo(() => sceneGeometry(width, height), [width, height]);
  const strands = useMemo(() => kelpStrands(width, height), [width, height]);
  const [pond] = useState(() => {
    const made = new Pond(scene, ctx.difficulty, ctx.reducedMotion);
    made.phase = ctx.wifiOn ? "scanning" : "frozen";
    return made;
  });
  pond.scene = scene;
  const [phase, setPhase] = useState<FishingPhase>(pond.phase);
  const [fish, setFish] = useState<Fish[]>([]);
  const [caught, setCaught] = useState<Fish | null>(null);
  const [password, setPassword] = useState("");
  const rootRef = useRef<HTMLDivElement>(null);
  const passwordRef = useRef<HTMLInputElement>(null);
  const drawn = useRef<Drawn>({
    rod: null,
    rodPath: null,
    line: null,
    splash: [],
    water: null,
    kelp: [],
    ribs: [],
    fish: [],
    names: [],
    hook: null,
  });
  const shown = useRef(true);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  const measured = width > 0;
  const { reducedMotion } = ctx;

  const goTo = (next: FishingPhase) => {
    pond.phase = next;
    setPhase(next);
  };

  const later = (ms: number, run: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      if (shown.current) run();
    }, ms);
    timers.current.add(timer);
    return timer;
  };

  useEffect(() => {
    shown.current = true;
    rootRef.current?.focus({ preventScroll: true });
    const pending = timers.current;
    return () => {
      shown.current = false;
      for (const timer of pending) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  // One scan as soon as the stage has a size; a late answer after leaving is ignored.
  useEffect(() => {
    if (!measured || pond.phase !== "scanning") return;
    let cancelled = false;
    const { scan, current } = ctxRef.current;
    scan().then(
      (networks) => {
        if (cancelled) return;
        const choice = pickFishNetworks(networks, current);
        if (choice.length === 0) return goTo("empty");
        pond.stock(choice);
        setFish([...pond.fish]);
        goTo("fishing");
      },
      () => {
        if (!cancelled) goTo("empty");
      },
    );
    return () => {
      cancelled = true;
    };
  }, [measured]);

  // Pointer and Space hold the line, only while fishing.
  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const release = holdPointer(root, {
      start: () => {
        if (pond.phase !== "fishing") return false;
        pond.press(performance.now());
        return true;
      },
      end: () => pond.release(),
    });
    const isSpace = (event: KeyboardEvent) => event.code === "Space" || event.key === " ";
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isSpace(event) || pond.phase !== "fishing") return;
      event.preventDefault();
      if (!event.repeat) pond.press(performance.now());
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (!isSpace(event)) return;
      if (pond.phase === "fishing") event.preventDefault();
      pond.release();
    };
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    return () => {
      release();
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
    };
  }, [pond]);

  // The frame loop moves the pond and writes what moves straight into the SVG.
  useEffect(() => {
    if (!measured) return;
    const els = drawn.current;
    const still = pond.reducedMotion;
    return startFrameLoop(({ now, dt }) => {
      for (const event of pond.frame(now, dt)) {
        if (event.kind === "sound") ctxRef.current.sounds.play(event.name, event.options);
        else if (event.kind === "caught") {
          setCaught(event.fish);
          setPhase("landing");
        } else setPhase("asking");
      }
      const s = now / 1000;
      const { pose, hook } = pond;
      els.rod?.setAttribute("transform", rodTransform(scene, pose));
      els.rodPath?.setAttribute("d", rodPath(scene, pose.flex));
      els.line?.setAttribute("d", linePath(rodTip(pose, scene), hook, pose.flight, pond.casting));
      const splashing = pond.splashStart !== null && now - pond.splashStart < splashMs;
      const strokes = splashing ? splashStrokes(scene.hookColumn, (now - pond.splashStart!) / splashMs) : null;
      els.splash.forEach((stroke, k) => {
        if (!stroke) return;
        stroke.setAttribute("visibility", strokes ? "visible" : "hidden");
        if (strokes) {
          stroke.setAttribute("transform", strokes[k]!.transform);
          stroke.setAttribute("opacity", String(strokes[k]!.opacity));
        }
      });
      if (!still) {
        els.water?.setAttribute("d", wavePath(scene.width, scene.waterLine, s));
        strands.forEach((strand, i) => {
          const path = kelpPath(strand.base, strand.height, strand.phase, s);
          els.kelp[i]?.setAttribute("d", path.outline);
          els.ribs[i]?.setAttribute("d", path.rib);
        });
      }
      const swimming = pond.phase === "fishing" || pond.phase === "landing";
      pond.fish.forEach((one, i) => {
        const group = els.fish[i];
        const name = els.names[i];
        if (!group || !name) return;
        if (one === pond.caught) {
          const wiggle = still ? 0 : 16 * Math.sin(now / 70);
          group.setAttribute("transform", caughtTransform(hook, one.size, -90 + wiggle));
          group.setAttribute("visibility", "visible");
          name.setAttribute("visibility", "hidden");
          return;
        }
        const visibility = swimming ? "visible" : "hidden";
        group.setAttribute("visibility", visibility);
        name.setAttribute("visibility", visibility);
        if (!swimming) return;
        const bob = still ? 0 : 1.5 * Math.sin(now / 480 + 1.7 * i);
        group.setAttribute("transform", fishTransform(one.x, one.y + bob, one.dir, one.size));
        name.setAttribute("x", one.x.toFixed(2));
        name.setAttribute("y", (one.y + bob + 13 * one.size + 11).toFixed(2));
      });
      els.hook?.setAttribute("transform", `translate(${hook.x.toFixed(2)} ${hook.y.toFixed(2)})`);
    });
  }, [measured, pond, scene, strands]);

  // The signal bars light one by one on the card, each with a detent.
  useEffect(() => {
    if (phase !== "asking" || !caught) return;
    const ticks = signalTickDelays(signalBars(caught.network.rssi), reducedMotion).map((delay, k) =>
      later(delay, () => ctxRef.current.sounds.play("detent", { gain: 0.5, rate: 1 + 0.12 * k })),
    );
    return () => {
      for (const tick of ticks) {
        clearTimeout(tick);
        timers.current.delete(tick);
      }
    };
  }, [phase, caught, reducedMotion]);

  useEffect(() => {
    if (phase === "password") passwordRef.current?.focus();
  }, [phase]);

  const refish = () => {
    pond.refish();
    setCaught(null);
    setPassword("");
    ctxRef.current.sounds.play("pop", { gain: 0.5 });
    goTo("fishing");
    rootRef.current?.focus({ preventScroll: true });
  };

  const join = (ssid: string, secret?: string) => {
    goTo("joining");
    ctxRef.current.join(ssid, secret).then(
      () => {
        if (!shown.current) return;
        ctxRef.current.sounds.play("lock");
        later(joinCommitDelayMs, () => ctxRef.current.commit(ssid));
      },
      () => {
        if (!shown.current) return;
        ctxRef.current.sounds.play("thud", { gain: 0.7 });
        goTo("escaped");
        later(escapedMs, refish);
      },
    );
  };

  const accept = () => {
    if (pond.phase !== "asking" || !caught) return;
    const { network } = caught;
    if (network.secure && !network.saved) goTo("password");
    else join(network.ssid);
  };

  const submitPassword = (event: FormEvent) => {
    event.preventDefault();
    if (pond.phase !== "password" || !caught || password === "") return;
    join(caught.network.ssid, password);
  };

  const status = statusTexts[phase];
  const bars = caught ? signalBars(caught.network.rssi) : 0;
  const delays = signalTickDelays(4, reducedMotion);
  const joining = phase === "joining";
  const showPassword = phase === "password" || (joining && password !== "");
  const ssid = caught?.network.ssid ?? "";

  return (
    <div ref={rootRef} className="fishing" data-phase={phase} tabIndex={0} role="group" aria-label="Go fishing">
      <svg
        className="fishing-svg"
        viewBox={`0 0 ${width} ${height}`}
        width={width}
        height={height}
        aria-hidden="true"
      >
        <g ref={(el) => void (drawn.current.rod = el)} className="fishing-rod-group">
          <path ref={(el) => void (drawn.current.rodPath = el)} className="fishing-rod" d={rodPath(scene, 0)} />
        </g>
        <path
          ref={(el) => void (drawn.current.line = el)}
          className="fishing-line"
          d={`M${scene.hookColumn} ${scene.restTip.y}L${scene.hookColumn} ${scene.hookRest}`}
        />
        {[0, 1, 2].map((k) => (
          <path
            key={k}
            ref={(el) => void (drawn.current.splash[k] = el)}
            className="fishing-splash"
            d="M0-2V2"
            visibility="hidden"
          />
        ))}
        <path
          ref={(el) => void (drawn.current.water = el)}
          className="fishing-water"
          data-frozen={phase === "frozen"}
          d={wavePath(width, scene.waterLine, 0)}
        />
        <path className="fishing-sand" d={sandPath(width, scene.sandLine)} />
        {strands.map((strand, i) => {
          const path = kelpPath(strand.base, strand.height, strand.phase, 0);
          return (
            <g key={i}>
              <path ref={(el) => void (drawn.current.kelp[i] = el)} className="fishing-kelp" d={path.outline} />
              {strand.rib ? (
                <path ref={(el) => void (drawn.current.ribs[i] = el)} className="fishing-kelp-rib" d={path.rib} />
              ) : null}
            </g>
          );
        })}
        {fish.map((one, i) => (
          <g key={one.network.ssid} data-ssid={one.network.ssid} data-secure={one.network.secure}>
            <g
              ref={(el) => void (drawn.current.fish[i] = el)}
              className="fishing-fish"
              transform={fishTransform(one.x, one.y, one.dir, one.size)}
            >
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
            <text
              ref={(el) => void (drawn.current.names[i] = el)}
              className="fishing-name"
              x={one.x}
              y={one.y + 24}
              textAnchor="middle"
            >
              {truncateName(one.network.ssid)}
            </text>
          </g>
        ))}
        <path
          ref={(el) => void (drawn.current.hook = el)}
          className="fishing-hook"
          d={hookPath}
          transform={`translate(${scene.hookColumn} ${scene.hookRest})`}
        />
      </svg>
      {status ? <div className="fishing-status status-legend">{status}</div> : null}
      {caught && cardPhases.includes(phase) ? (
        <div className="fishing-card" data-phase={phase}>
          <div className="fishing-signal">
            <span className="legend">signal</span>
            <span className="fishing-bars" role="img" aria-label={`${bars} of 4 bars`}>
              {barHeights.map((h, k) => (
                <span
                  key={k}
                  className="fishing-bar"
                  data-on={k < bars}
                  style={{ height: h, animationDelay: `${delays[k]}ms` }}
                />
              ))}
            </span>
          </div>
          {showPassword ? (
            <form className="fishing-form" onSubmit={submitPassword}>
              <div className="fishing-question">
                Password for <span className="fishing-ssid">{ssid}</span>
              </div>
              <input
                ref={passwordRef}
                className="fishing-input"
                type="password"
                placeholder="password"
                aria-label={`Password for ${ssid}`}
                autoComplete="off"
                disabled={joining}
                value={password}
                onChange={(event) => setPassword(event.target.value)}
              />
              <div className="fishing-actions">
                <button
                  type="submit"
                  className="fishing-button"
                  data-primary="true"
                  disabled={password === "" || joining}
                >
                  {joining ? "Joining" : "Join"}
                </button>
              </div>
            </form>
          ) : (
            <div className="fishing-form">
              <div className="fishing-question">
                {phase === "escaped" ? (
                  "It got away."
                ) : (
                  <>
                    Connect to <span className="fishing-ssid">{ssid}</span>?
                  </>
                )}
              </div>
              <div className="fishing-actions">
                <button
                  type="button"
                  className="fishing-button"
                  data-primary="true"
                  disabled={phase !== "asking"}
                  onClick={accept}
                >
                  {joining ? "Joining" : "Yes"}
                </button>
                <button
                  type="button"
                  className="fishing-button"
                  disabled={phase !== "asking"}
                  onClick={() => pond.phase === "asking" && refish()}
                >
                  Refish
                </button>
              </div>
            </div>
          )}
        </div>
      ) : null}
    </div>
  );
}
