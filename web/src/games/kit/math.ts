// Small numeric helpers shared by the games.

export function clamp(v: number, min: number, max: number): number {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

// Maps v from [inMin, inMax] onto [outMin, outMax]; a reversed input range maps
// in reverse, and the result never leaves the output range.
export function mapRange(v: number, inMin: number, inMax: number, outMin: number, outMax: number): number {
  if (inMin === inMax) return outMin;
  const t = clamp((v - inMin) / (inMax - inMin), 0, 1);
  return outMin + (outMax - outMin) * t;
}

// Rounds halves upward, as every game does.
export function roundHalfUp(v: number): number {
  return Math.floor(v + 0.5);
}
