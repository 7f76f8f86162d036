// The first-run welcome window's view: where the program lives, the button
// that opens it, the newsletter, sharing, the maker's other products and the
// support link. The page decides by itself whether its window shows.
import { windowDragArea } from "../bridge/host";
import { useHost } from "../ui/pageParts";
import { siteLinks } from "./outreach/links";
import { MenuBarDiagram } from "./welcome/MenuBarDiagram";
import { useFirstRun } from "./welcome/useFirstRun";
import { WelcomeActions } from "./welcome/WelcomeActions";

export function WelcomeView() {
  const host = useHost();
  useFirstRun();
  return (
    <div className="welcome">
      <div className="welcome-drag" {...windowDragArea} />
      <MenuBarDiagram />
      <div className="welcome-below">
        <button type="button" className="welcome-primary" onClick={() => host.openPanel()}>
          Open Quibblepad
        </button>
        <WelcomeActions />
      </div>
      <button type="button" className="welcome-tip" onClick={() => void host.openLink(siteLinks.tip)}>
        if you love this, help keep this ad free forever
      </button>
    </div>
  );
}
