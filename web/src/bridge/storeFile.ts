// The shell's key-value store file, which holds the persisted stores and the
// welcome flag, and the key of the settings' record there and in a browser's
// local storage.
export const storeFileName = "quibblepad.json";
export const settingsStorageKey = "settings";
