// Plug it in without its drawing: the plug's states, its spring, the socket's
// bobbing, the thrown-back inserts and the pull that unplugs.
import { Spring2D, springPresets } from "../kit/spring";
import { Rope } from "../kit/rope";
import type { SoundName } from "../../sound";
import {
  dragTarget,
  insertRegisters,
  plugBodyWidth,
  plugScene,
  plugTaunt,
  plugTauntMs,
  pullDistance,
  pullFraction,
  socketOffset,
  type PlugScene,
} from "./plugMath";

export type PlugState = "loose" | "dragging" | "ejecting" | "seating" | "seated" | "pulling" | "out";

export interface PlugTuning {
  plugFailedInserts: number;
  plugBreakDistance: number;
  plugSocketDrift: number;
}

interface PlugEffects {
  play: (name: SoundName, gain: number) => void;
  // The game is over: plugged in (true) or unplugged (false).
  finish: (pluggedIn: boolean) => void;
}

export interface PlugOptions {
  width: number;
  height: number;
  // true: Wi-Fi is off and the plug has to go in; false: it has to come out.
  target: boolean;
  tuning: PlugTuning;
  reducedMotion: boolean;
  effects: PlugEffects;
  random: () => number;
}

export type PlugStatus = "no connection" | "connected" | "disconnected";

const ropeNodes = 14;

export class Plug {
  readonly scene: PlugScene;
  readonly spring: Spring2D;
  readonly rope: Rope;
  state: PlugState;
  rejected = 0;
  done = false;
  status: PlugStatus;
  pull = 0;
  socket = 0;
  private offset = { x: 0, y: 0 };
  private pullStart = { x: 0, y: 0 };
  private tauntText: string | null = null;
  private tauntUntil = 0;
  private readonly random: () => number;

  constructor(private readonly options: PlugOptions) {
    this.random = options.random;
    this.scene = plugScene(options.width, options.height);
    const { seatedX, restX, socketY, anchor } = this.scene;
    const x = options.target ? restX : seatedX;
    this.state = options.target ? "loose" : "seated";
    this.status = options.target ? "no connection" : "connected";
    this.spring = new Spring2D(x, socketY, springPresets.firm);
    this.rope = new Rope(anchor.x, anchor.y, x - plugBodyWidth / 2, socketY, ropeNodes);
  }

  // Drawn upside down after an odd number of rejections.
  get flipped(): boolean {
    return this.rejected % 2 === 1;
  }

  get taunt(): string | null {
    return this.tauntText;
  }

  get position(): { x: number; y: number } {
    return { x: this.spring.x.value, y: this.spring.y.value };
  }

  // A press on the plug at a point of the game; true when the game takes the
  // gesture (and the pointer should be captured).
  press(x: number, y: number): boolean {
    if (this.done || this.state === "seating" || this.state === "out") return false;
    if (this.state === "seated") {
      this.state = "pulling";
      this.pullStart = { x, y };
      return true;
    }
    this.state = "dragging";
    this.spring.configure(springPresets.firm);
    this.offset = { x: x - this.spring.x.value, y: y - this.spring.y.value };
    this.options.effects.play("tick", 0.4);
    return true;
  }

  // A pointer move during the gesture; true when the pull has unplugged the
  // cable (and the pointer should be let go).
  move(x: number, y: number): boolean {
    if (this.done) return false;
    if (this.state === "dragging") {
      const target = dragTarget(this.scene, x - this.offset.x, y - this.offset.y);
      this.spring.setTarget(target.x, target.y);
      return false;
    }
    if (this.state !== "pulling") return false;
    const { plugBreakDistance } = this.options.tuning;
    const distance = pullDistance(this.pullStart.x, x);
    this.pull = pullFraction(distance, plugBreakDistance);
    const { seatedX, socketY, restX } = this.scene;
    this.spring.setTarget(seatedX - 22 * this.pull, socketY + this.socket + 0.12 * (y - this.pullStart.y));
    if (distance < plugBreakDistance) return false;
    this.state = "out";
    this.pull = 0;
    this.spring.configure(springPresets.heavy);
    this.spring.setTarget(restX, socketY + 8);
    this.finish(false, "detach");
    return true;
  }

  release(): void {
    if (this.state === "dragging") this.state = "loose";
    else if (this.state === "pulling") {
      this.state = "seated";
      this.pull = 0;
      this.spring.setTarget(this.scene.seatedX, this.scene.socketY + this.socket);
    }
  }

  frame(dt: number, nowMs: number): void {
    const { tuning, reducedMotion } = this.options;
    const { socketFace, socketY, seatedX } = this.scene;
    this.socket = socketOffset(nowMs / 1000, tuning.plugSocketDrift, reducedMotion);
    const socketAt = socketY + this.socket;
    if (
      !this.done &&
      (this.state === "dragging" || this.state === "loose") &&
      insertRegisters(this.scene, this.spring.x.value, this.spring.y.value, socketAt)
    ) {
      if (this.rejected < tuning.plugFailedInserts) {
        this.rejected += 1;
        this.state = "ejecting";
        this.spring.setTarget(socketFace - 110, socketY + (this.random() - 0.5) * 44);
        this.options.effects.play("thud", 0.7);
        this.tauntText = plugTaunt(this.rejected);
        this.tauntUntil = nowMs + plugTauntMs;
      } else {
        this.state = "seating";
        this.spring.configure(springPresets.crisp);
        this.spring.setTarget(seatedX, socketAt);
      }
    }
    if (this.state === "ejecting" && this.spring.settled) this.state = "loose";
    else if (this.state === "seated") this.spring.setTarget(seatedX, socketAt);
    else if (this.state === "seating" && this.spring.settled) {
      this.state = "seated";
      this.finish(true, "snap");
    }
    if (reducedMotion) this.spring.snap(this.spring.x.target, this.spring.y.target);
    else this.spring.step(dt);
    if (this.tauntText !== null && nowMs >= this.tauntUntil) this.tauntText = null;
  }

  // Where the plug is drawn: its spring, shaken while it is pulled hard.
  drawn(): { x: number; y: number; rotation: number } {
    const shake = this.pull > 0.15 && !this.options.reducedMotion ? (this.random() - 0.5) * this.pull * 3 : 0;
    return {
      x: this.spring.x.value + shake,
      y: this.spring.y.value,
      rotation: this.flipped ? 180 : 0,
    };
  }

  // Moves the cable with its far end at the plug's back end.
  stepCable(dt: number, plugX: number, plugY: number): void {
    this.rope.step(dt, this.scene.anchor, { x: plugX - plugBodyWidth / 2, y: plugY });
  }

  private finish(pluggedIn: boolean, sound: SoundName): void {
    this.done = true;
    this.status = pluggedIn ? "connected" : "disconnected";
    this.options.effects.play(sound, 1);
    this.options.effects.finish(pluggedIn);
  }
}
