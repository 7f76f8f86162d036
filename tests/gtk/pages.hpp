// Test front ends for the GTK shell: one page that loads one module script.
#pragma once

#include <map>
#include <string>

namespace qp::shell::gtk::testing {

inline constexpr const char* kTestPage =
    "<!doctype html><html><head><meta charset=\"utf-8\">"
    "<script type=\"module\" src=\"/assets/test.js\"></script></head><body>test</body></html>";

inline std::map<std::string, std::string> page_with_script(const std::string& script) {
  return {{"/index.html", kTestPage}, {"/assets/test.js", script}};
}

// Runs `body` (an async function body) in the panel's page only.
inline std::string panel_only(const std::string& body) {
  return "const q = window.__QUIBBLEPAD__;\n"
         "if (!location.search) { (async () => {\n" +
         body + "\n})().catch((e) => q.invoke('report', { crashed: String(e) })); }\n";
}

}  // namespace qp::shell::gtk::testing
