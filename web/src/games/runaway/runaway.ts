// The fleeing button without its drawing: the tracked pointer, the spring that
// carries the button, the dodge count, the cooldown and the taunt on show.
import { Spring2D, springPresets } from "../kit/spring";
import {
  buttonHeight,
  buttonPlacement,
  buttonWidth,
  distanceToRect,
  dodgeCooldown,
  fleeRadius,
  pickEscapeSpot,
  pickTaunt,
  pointerLead,
  spotBounds,
  spotColumns,
  spotRows,
  tauntChance,
  tauntMs,
  trackPointer,
  type TrackedPointer,
} from "./runawayMath";

export interface RunawayOptions {
  width: number;
  height: number;
  fleeBase: number;
  reducedMotion: boolean;
  random: () => number;
}

export interface RunawayFrame {
  dodged: boolean;
}

export class Runaway {
  readonly spring: Spring2D;
  pointer: TrackedPointer = { x: -999, y: -999, vx: 0, vy: 0, seen: false };
  dodges = 0;
  cooldown = 0;
  private lastEventMs = 0;
  private tauntText: string | null = null;
  private tauntUntil = 0;
  private readonly random: () => number;

  constructor(private readonly options: RunawayOptions) {
    this.random = options.random;
    this.spring = new Spring2D(
      (options.width - buttonWidth) / 2,
      (options.height - buttonHeight) / 2,
      springPresets.skittish,
    );
  }

  // A pointer position in the game's coordinates at an event time in ms.
  pointerMoved(x: number, y: number, timeMs: number): void {
    this.pointer = trackPointer(this.pointer, x, y, (timeMs - this.lastEventMs) / 1000);
    this.lastEventMs = timeMs;
  }

  frame(dt: number, nowMs: number): RunawayFrame {
    this.cooldown = Math.max(0, this.cooldown - dt);
    let dodged = false;
    const corner = { x: this.spring.x.value, y: this.spring.y.value };
    if (
      this.pointer.seen &&
      this.cooldown === 0 &&
      distanceToRect(this.pointer, { ...corner, w: buttonWidth, h: buttonHeight }) <
        fleeRadius(this.options.fleeBase, this.dodges)
    ) {
      const spot = pickEscapeSpot({
        pointer: this.pointer,
        current: corner,
        bounds: spotBounds(this.options.width, this.options.height),
        size: { w: buttonWidth, h: buttonHeight },
        lead: pointerLead,
        gridX: spotColumns,
        gridY: spotRows,
        random: this.random,
      });
      this.spring.setTarget(spot.x, spot.y);
      this.dodges += 1;
      this.cooldown = dodgeCooldown;
      dodged = true;
      if (this.random() < tauntChance) {
        this.tauntText = pickTaunt(this.dodges, this.random);
        this.tauntUntil = nowMs + tauntMs;
      }
    }
    if (this.options.reducedMotion) this.spring.snap(this.spring.x.target, this.spring.y.target);
    else this.spring.step(dt);
    if (this.tauntText !== null && nowMs >= this.tauntUntil) this.tauntText = null;
    return { dodged };
  }

  // The taunt on show at the time of the last frame, if any.
  get taunt(): string | null {
    return this.tauntText;
  }

  placement(): { x: number; y: number; tilt: number } {
    return buttonPlacement(
      this.spring.x.value,
      this.spring.y.value,
      this.spring.x.velocity,
      this.options.width,
      this.options.height,
    );
  }
}
