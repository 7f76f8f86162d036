// The gain envelope of a one-shot voice: exponential attack, decay to the
// sustain level and release to silence, never below the 0.0001 floor.

export interface EnvelopeShape {
  attack?: number;
  decay?: number;
  peak?: number;
  sustain?: number;
  release?: number;
}

const envelopeFloor = 0.0001;

// Shapes `param` from time `start`; returns the time the envelope ends.
export function applyEnvelope(param: AudioParam, start: number, shape: EnvelopeShape = {}): number {
  const { attack = 0.004, decay = 0.12, peak = 1, sustain = 0, release = 0.04 } = shape;
  param.cancelScheduledValues(start);
  param.setValueAtTime(envelopeFloor, start);
  param.exponentialRampToValueAtTime(Math.max(peak, envelopeFloor), start + attack);
  param.exponentialRampToValueAtTime(Math.max(peak * sustain, envelopeFloor), start + attack + decay);
  const end = start + attack + decay + release;
  param.exponentialRampToValueAtTime(envelopeFloor, end);
  return end;
}
