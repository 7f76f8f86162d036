// The drawing of the menu bar that shows where the program lives: its glyph
// in the bar with the panel open below it.
import { AppGlyph, BatteryIcon, settingIcons, WifiIcon } from "../../ui/icons";

const diagramRows = [
  { key: "volume", label: "Volume", value: "6" },
  { key: "mute", label: "Mute", value: "off" },
  { key: "brightness", label: "Brightness", value: "89" },
  { key: "wifi", label: "Wi-Fi", value: "on" },
] as const;

export function MenuBarDiagram() {
  return (
    <div className="welcome-diagram">
      <h1 className="welcome-title">Quibblepad</h1>
      <p className="legend welcome-legend">Lives in your menu bar</p>
      <div className="welcome-stage" aria-hidden="true">
        <div className="welcome-menubar">
          <span className="welcome-slot welcome-slot-live">
            <AppGlyph size={20} />
            <div className="welcome-popover">
              {diagramRows.map((row) => {
                const RowIcon = settingIcons[row.key];
                return (
                  <div className="welcome-row" key={row.key}>
                    {RowIcon && <RowIcon size={17} className="welcome-row-icon" />}
                    <span className="welcome-row-label">{row.label}</span>
                    <span className="welcome-row-value">{row.value}</span>
                  </div>
                );
              })}
            </div>
          </span>
          <span className="welcome-slot">
            <WifiIcon size={18} />
          </span>
          <span className="welcome-slot">
            <BatteryIcon size={20} />
          </span>
          <span className="welcome-clock">Mon 10:09 AM</span>
        </div>
      </div>
    </div>
  );
}
