// A titled section of the settings window; a collapsible one starts closed
// and shows its note and body only while open.
import { useState, type ReactNode } from "react";

export interface SettingsSectionProps {
  title: string;
  note?: string;
  collapsible?: boolean;
  children?: ReactNode;
}

export function SettingsSection({ title, note, collapsible = false, children }: SettingsSectionProps) {
  const [opened, setOpened] = useState(false);
  const open = !collapsible || opened;
  return (
    <section className="settings-section" data-collapsible={collapsible}>
      {collapsible ? (
        <button
          type="button"
          className="legend settings-section-title settings-disclosure"
          aria-expanded={opened}
          onClick={() => setOpened((was) => !was)}
        >
          {title}
          <span className="settings-caret" data-open={opened} aria-hidden="true" />
        </button>
      ) : (
        <h2 className="legend settings-section-title">{title}</h2>
      )}
      {open && note !== undefined && <p className="settings-note">{note}</p>}
      {open && <div className="settings-section-body">{children}</div>}
    </section>
  );
}
