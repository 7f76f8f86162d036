// The pond's moving state and its frame step: the cast, the hook, the fish's
// curiosity, their moves and the bite. The view draws what this holds.
import type { DifficultyTable } from "../difficulty";
import type { SoundName } from "../../sound";
import type { WifiNetwork } from "../../bridge/types";
import {
  castEndMs,
  castHook,
  castPose,
  type CastPose,
  type Curiosity,
  type Fish,
  isHooked,
  nearestOpenFish,
  placeOnHook,
  type Point,
  type SceneGeometry,
  spawnFish,
  startAtMargin,
  stepFish,
  updateCuriosity,
} from "./fishingMath";

export type FishingPhase =
  "scanning" | "frozen" | "empty" | "fishing" | "landing" | "asking" | "password" | "joining" | "escaped";

const landingLiftPerSec = 190;
const rearmAtOrAbove = 42.5;

export type PondEvent =
  | { kind: "sound"; name: SoundName; options: { gain: number; rate?: number } }
  | { kind: "caught"; fish: Fish }
  | { kind: "lifted" };

export type PondDifficulty = Pick<
  DifficultyTable,
  "fishSinkPerSec" | "fishLungeRadius" | "fishShyDriftPerSec" | "fishCuriousMs"
>;

const restPose: CastPose = { angle: 0, pull: 0, flex: 0, flight: null };

export class Pond {
  phase: FishingPhase = "fishing";
  fish: Fish[] = [];
  hook: Point;
  holding = false;
  castStart: number | null = null;
  castLanded = false;
  castArmed = true;
  pose: CastPose = restPose;
  caught: Fish | null = null;
  curiosity: Curiosity = { fish: null, ms: 0 };
  splashStart: number | null = null;

  constructor(
    // Replaced when the stage is measured again.
    public scene: SceneGeometry,
    readonly difficulty: PondDifficulty,
    readonly reducedMotion: boolean,
    private readonly random: () => number,
  ) {
    this.hook = { x: scene.hookColumn, y: scene.hookRest };
  }

  // Fills the pond with the chosen networks and starts fishing.
  stock(choice: readonly WifiNetwork[]): void {
    const { waterLine, sandLine, width } = this.scene;
    this.fish = spawnFish(choice, waterLine, sandLine, width, this.random);
    if (!this.reducedMotion) for (const fish of this.fish) startAtMargin(fish, width);
    this.phase = "fishing";
  }

  get hookInWater(): boolean {
    return this.hook.y > this.scene.inWaterBelow;
  }

  get casting(): boolean {
    return this.castStart !== null && !this.castLanded;
  }

  // A press on the pond (pointer or Space): holds the line, and casts first
  // when a cast is armed.
  press(now: number): void {
    if (this.phase !== "fishing") return;
    this.holding = true;
    if (!this.reducedMotion && this.castStart === null && this.castArmed) {
      this.castStart = now;
      this.castLanded = false;
      this.castArmed = false;
    }
  }

  release(): void {
    this.holding = false;
  }

  frame(now: number, dt: number): PondEvent[] {
    const events: PondEvent[] = [];
    this.stepCast(now, events);
    this.stepHook(dt, events);
    if (this.phase === "fishing") {
      const candidate = nearestOpenFish(this.fish, this.hook, this.difficulty.fishLungeRadius);
      updateCuriosity(this.curiosity, candidate, dt * 1000, this.difficulty.fishCuriousMs);
      this.stepAllFish(dt);
      this.checkBite(events);
    }
    return events;
  }

  private stepCast(now: number, events: PondEvent[]): void {
    if (this.castStart === null) {
      this.pose = restPose;
      return;
    }
    const t = now - this.castStart;
    const before = this.pose;
    this.pose = castPose(t);
    if (!this.castLanded) {
      if (this.pose.flight !== null && this.pose.flight >= 1) {
        this.castLanded = true;
        this.hook = { ...this.scene.landing };
        this.splashStart = now;
        events.push({ kind: "sound", name: "pop", options: { gain: 0.55, rate: 0.8 } });
      } else {
        if (this.pose.flight !== null && before.flight === null) {
          events.push({ kind: "sound", name: "whoosh", options: { gain: 0.5 } });
        }
        this.hook = castHook(this.pose, this.scene);
      }
    }
    if (t >= castEndMs) {
      this.castStart = null;
      this.pose = restPose;
    }
  }

  private stepHook(dt: number, events: PondEvent[]): void {
    if (this.casting) return;
    const { hookColumn, hookRest, deepest, liftTo } = this.scene;
    const sink = this.difficulty.fishSinkPerSec;
    const rise = () => {
      this.hook.y = Math.max(hookRest, this.hook.y - 2 * sink * dt);
    };
    if (this.phase === "fishing") {
      this.hook.x = hookColumn;
      if (this.holding) this.hook.y = Math.min(deepest, this.hook.y + sink * dt);
      else rise();
    } else if (this.phase === "landing") {
      this.hook.y = Math.max(liftTo, this.hook.y - landingLiftPerSec * dt);
      if (this.hook.y <= liftTo) {
        this.phase = "asking";
        events.push({ kind: "lifted" });
      }
    } else if (!this.caught) {
      rise();
    }
    if (this.castStart === null && this.hook.y <= rearmAtOrAbove) {
      this.castArmed = true;
      this.splashStart = null;
    }
  }

  private stepAllFish(dt: number): void {
    const curious = this.curiosity.fish;
    const inWater = this.hookInWater;
    if (this.reducedMotion) {
      const radius = this.difficulty.fishLungeRadius;
      for (const fish of this.fish) {
        const biting = fish === curious || (fish.network.secure && inWater && Math.abs(this.hook.y - fish.y) < radius);
        if (biting) placeOnHook(fish, this.scene.hookColumn, this.hook.y);
      }
      return;
    }
    for (const fish of this.fish) {
      stepFish(fish, {
        hook: this.hook,
        hookInWater: inWater,
        curious: fish === curious,
        dt,
        width: this.scene.width,
        difficulty: this.difficulty,
      });
    }
  }

  // The later of two fish hooked in the same frame is the catch.
  private checkBite(events: PondEvent[]): void {
    if (!this.hookInWater) return;
    let catchOf: Fish | null = null;
    for (const fish of this.fish) if (isHooked(fish, this.hook)) catchOf = fish;
    if (!catchOf) return;
    this.holding = false;
    this.curiosity = { fish: null, ms: 0 };
    this.caught = catchOf;
    // A bite during the throw ends the throw where the hook is.
    this.castLanded = true;
    this.phase = "landing";
    events.push({ kind: "sound", name: "thud", options: { gain: 0.6, rate: 1.4 } });
    events.push({ kind: "caught", fish: catchOf });
  }

  // The caught fish goes back to its lane and fishing resumes.
  refish(): void {
    const fish = this.caught;
    if (fish) {
      fish.x = 50 + this.random() * (this.scene.width - 100);
      fish.y = fish.laneY;
      fish.dir = this.random() < 0.5 ? -1 : 1;
    }
    this.caught = null;
    this.castStart = null;
    this.castLanded = false;
    this.pose = restPose;
    this.holding = false;
    this.phase = "fishing";
  }
}
