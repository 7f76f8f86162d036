// The panel window's view: the six settings, the open game, the result flash.
export function PanelView() {
  return (
    <div className="panel-root">
      <div className="panel" />
    </div>
  );
}
