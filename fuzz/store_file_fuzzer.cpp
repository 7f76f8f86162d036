// The store file as the program finds it on disk: whatever it holds, opening
// it never fails hard. Either the file is damaged (every read says so, and
// nothing in memory pretends otherwise) or every read agrees with the file's
// JSON object, and what a save would write reads back as the same object.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "shell/facilities/key_value_store.hpp"
#include "shell/json_nesting.hpp"

namespace {

using qp::fuzz::check;
using Json = qp::shell::facilities::FileStore::Json;

// One private folder per fuzzing process, removed when it ends.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qp-fuzz-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) qp::fuzz::broken("no scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

// How many arrays and objects deep `value` goes (an object of numbers: 1).
int depth(const Json& value) {
  int deepest = 0;
  if (value.is_structured()) {
    for (const auto& item : value) deepest = std::max(deepest, depth(item));
    ++deepest;
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder;
  const auto file = folder.path / "settings.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) qp::fuzz::broken("cannot write the store file");
  }

  const auto store = qp::shell::facilities::FileStore::open(file, std::nullopt, std::nullopt);
  // The parser takes a NUL byte for the end of its input, and would pass
  // whatever follows one unseen; no JSON text holds a NUL byte anywhere.
  const bool holds_nul = std::memchr(data, 0, size) != nullptr;
  const auto expected = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  const bool sound = !holds_nul && !expected.is_discarded() && expected.is_object() &&
                     depth(expected) <= qp::shell::kMaxJsonNesting;

  const auto length = store->length();
  const auto entries = store->entries();
  const auto keys = store->keys();
  const auto has = store->has("volume");
  if (!sound) {
    check(store->damage().has_value(),
          "a file that is no JSON object (or holds more, or nests too deeply) is damaged");
    check(!length && !entries && !keys && !has && !store->get("volume") && !store->values(),
          "every read of a damaged store fails");
    check(!store->reload().has_value(), "reloading a damaged file still fails");
    return 0;
  }
  check(!store->damage().has_value(), "a JSON object is no damage");
  check(length && entries && keys && has, "every read of a sound store succeeds");
  check(*length == expected.size() && entries->size() == expected.size() &&
            keys->size() == expected.size(),
        "the store holds the file's entries");
  check(*has == expected.contains("volume"), "has() agrees with the file");

  Json rebuilt = Json::object();
  for (const auto& [key, value] : *entries) {
    check(!rebuilt.contains(key), "keys are unique", key);
    rebuilt[key] = value;
    const auto got = store->get(key);
    check(got && *got && **got == value, "get() gives the entry's value", key);
  }
  check(rebuilt == expected, "the entries are the file's object in its order");

  // What save() writes is the object dumped with an indent of 2.
  const auto written = Json::parse(rebuilt.dump(2), nullptr, false);
  check(written == expected, "the saved text reads back as the same object");
  check(store->reload().has_value(), "reloading a sound file succeeds");
  return 0;
}
