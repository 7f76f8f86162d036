// The mark of a setting that this build only simulates.
export function SimulatedBadge() {
  return (
    <span className="badge" title="This control is not wired to the OS on this build.">
      Simulated
    </span>
  );
}
