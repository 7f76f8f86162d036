// The parts only the panel page has (the machine's values, the game session,
// the sounds), built once by the page's start and reached through React's
// context by the panel view and the games' bridge.
import { createContext, useContext } from "react";
import { useStore } from "zustand";
import type { SoundSource } from "../sound";
import type { SystemState, SystemStore } from "../stores/system";
import type { SessionState, SessionStore } from "./session";

export interface PanelParts {
  system: SystemStore;
  // True once, for the panel view's first mount, when the page's start has
  // already begun the first refresh.
  takeStartRefresh: () => boolean;
  session: SessionStore;
  sounds: SoundSource;
}

export const PanelContext = createContext<PanelParts | null>(null);

export function usePanel(): PanelParts {
  const parts = useContext(PanelContext);
  if (!parts) throw new Error("no panel parts: render inside PanelContext");
  return parts;
}

export function useSystem(): SystemState {
  return useStore(usePanel().system);
}

export function useSession<T>(selector: (state: SessionState) => T): T {
  return useStore(usePanel().session, selector);
}
