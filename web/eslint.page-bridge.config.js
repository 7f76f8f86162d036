// Lint for the shell's page bridge (src/shell/gtk/page_bridge.js): a plain
// script, no module, that the native side injects at document start into
// every page, after writing this run's invoke key in place of its placeholder.
import js from "@eslint/js";

export default [
  js.configs.recommended,
  {
    languageOptions: {
      sourceType: "script",
      ecmaVersion: 2022,
      globals: { window: "readonly", console: "readonly", __QP_INVOKE_KEY__: "readonly" },
    },
  },
];
