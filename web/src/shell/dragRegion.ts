// The shell's drag area: pressing the primary button on an element marked
// with `data-quibblepad-drag-region` moves the borderless window with the
// pointer; a double click toggles maximising. Controls inside the area
// (buttons, links, fields) keep their own clicks.

export const dragRegionAttribute = "data-quibblepad-drag-region";

const interactive =
  "button, a[href], input, select, textarea, label, [contenteditable=''], [contenteditable='true'], [role='button']";

function dragRegionOf(target: EventTarget | null): Element | null {
  if (!(target instanceof Element)) return null;
  const region = target.closest(`[${dragRegionAttribute}]`);
  if (!region) return null;
  const control = target.closest(interactive);
  if (control && region.contains(control)) return null;
  return region;
}

function onMouseDown(event: MouseEvent): void {
  const shell = typeof window === "undefined" ? undefined : window.__QUIBBLEPAD__;
  if (event.button !== 0 || !shell || typeof shell.invoke !== "function") return;
  if (!dragRegionOf(event.target)) return;
  event.preventDefault();
  const command = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
  Promise.resolve()
    .then(() => shell.invoke(`plugin:window|${command}`, {}))
    .catch(() => {});
}

// Listens on `doc`; a second call for the same document adds nothing, as the
// same listener is added to a target only once.
export function installDragRegions(doc: Document = document): void {
  doc.addEventListener("mousedown", onMouseDown);
}
