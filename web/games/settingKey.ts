// The six setting keys as the games see them.
export type { SettingKey } from "../src/bridge/types";
