// The six setting keys as the games see them.
export type SettingKey = "volume" | "mute" | "brightness" | "wifi" | "network" | "memory";
