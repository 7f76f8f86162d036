// The settings window's view: behaviour switches, the games list, the about
// section with the maker's links and the reset, and the maker's other
// products. Every switch writes the settings store, which saves the store
// file and tells the other windows.
import { windowDragArea } from "../bridge/host";
import { useHost, useSettings } from "../ui/pageParts";
import { SunIcon } from "../ui/icons";
import { siteLinks } from "./outreach/links";
import { PromoCard } from "./outreach/PromoCard";
import { GameSwitches } from "./settings/GameSwitches";
import { LaunchAtLoginSwitch } from "./settings/LaunchAtLoginSwitch";
import { SettingsSection } from "./settings/SettingsSection";
import { SettingsSwitch } from "./settings/SettingsSwitch";
import { useGameEntries } from "./settings/useGameEntries";

function BehaviourSwitches() {
  const soundsEnabled = useSettings((state) => state.soundsEnabled);
  const randomizeGames = useSettings((state) => state.randomizeGames);
  const shareStats = useSettings((state) => state.shareStats);
  const set = useSettings((state) => state.set);
  return (
    <>
      <SettingsSwitch label="Interaction sounds" checked={soundsEnabled} onChange={(on) => set("soundsEnabled", on)} />
      <SettingsSwitch
        label="Randomise games"
        note="Off pins each setting to a single mechanism."
        checked={randomizeGames}
        onChange={(on) => set("randomizeGames", on)}
      />
      <LaunchAtLoginSwitch />
      <SettingsSwitch
        label="Share recommendations stats"
        note="Counts when the “You may also like” card is seen or clicked. No account, no identifier, nothing about your games."
        checked={shareStats}
        onChange={(on) => set("shareStats", on)}
      />
    </>
  );
}

function About() {
  const resetAll = useSettings((state) => state.resetAll);
  const host = useHost();
  return (
    <>
      <p className="settings-about">
        Warning: Quibblepad changes real macOS settings. It just makes you earn every one of them.
      </p>
      <p className="settings-about">
        Quibblepad is a project by{" "}
        <button type="button" className="text-link" onClick={() => void host.openLink(siteLinks.cobbleway)}>
          <SunIcon size={13} />
          Cobbleway
        </button>
      </p>
      <hr className="settings-rule" />
      <div className="settings-cta">
        <p className="settings-cta-lead">Got feedback?</p>
        <button type="button" className="pill-button" onClick={() => void host.openLink(siteLinks.feedback)}>
          Feedback form
        </button>
      </div>
      <div className="settings-actions">
        <button type="button" className="pill-button" data-variant="quiet" onClick={() => void resetAll()}>
          Reset all settings
        </button>
      </div>
    </>
  );
}

export function SettingsView() {
  const games = useGameEntries();
  return (
    <div className="settings">
      <div className="settings-drag" {...windowDragArea} />
      <header className="settings-header">
        <h1 className="settings-title">Quibblepad</h1>
        <p className="settings-tagline">Your settings, one small game at a time.</p>
      </header>
      <SettingsSection title="Behaviour">
        <BehaviourSwitches />
      </SettingsSection>
      <SettingsSection title="Accessibility">
        <p className="settings-none">this is not really an accessible experience LOL</p>
      </SettingsSection>
      <SettingsSection title="Games" note="pick your poisons" collapsible>
        <GameSwitches games={games} />
      </SettingsSection>
      <SettingsSection title="About">
        <About />
      </SettingsSection>
      <SettingsSection title="More from Cobbleway">
        <PromoCard surface="app_settings" milestone="settings" heading="" cardsOnly />
      </SettingsSection>
    </div>
  );
}
