const GiB = 1_073_741_824;
const MiB = 1_048_576;

// "14.1 GB" from 1 GiB up, else whole megabytes, never below "1 MB".
export function formatBytes(bytes: number): string {
  if (bytes >= GiB) return `${(bytes / GiB).toFixed(1)} GB`;
  return `${Math.max(1, Math.round(bytes / MiB))} MB`;
}
