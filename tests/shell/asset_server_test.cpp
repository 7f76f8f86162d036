// Serving the embedded front end: path resolution, media types, security header.
#include "shell/asset_server.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/security_policy.hpp"

namespace fs = std::filesystem;

namespace {

using qp::config::AppContext;
using qp::config::AssetTable;
using qp::config::EmbeddedAsset;
using qp::shell::serve_asset;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// size goes in as the room in the buffer and comes back as the length written, so the buffer is
// cut to it afterwards. The check is EXPECT because a gtest ASSERT cannot be used in a function
// that returns a value.
std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_MODE_GENERIC, plain.size(), plain.data(), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// A small front end: the page, one page under a folder, one ".html" page, a
// script and an image.
class SmallFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override { context_ = make_context({}); }

  // Compresses the texts first and builds the entries in a second pass, so compressed_ no longer
  // grows while entries are made from it. Both loops have to skip the same file, or i would pair a
  // path with the bytes of another. A second call refills the same members, so use the context
  // made last.
  AppContext make_context(std::span<const std::string_view> hashes, bool with_index = true) {
    compressed_.clear();
    entries_.clear();
    for (const auto& [path, text] : files_) {
      if (!with_index && path == "/index.html") continue;
      compressed_.push_back(compress(bytes_of(text)));
    }
    std::size_t i = 0;
    for (const auto& [path, text] : files_) {
      if (!with_index && path == "/index.html") continue;
      entries_.push_back(EmbeddedAsset{path, compressed_[i++]});
    }
    return qp::config::generate_context(AssetTable(entries_, hashes));
  }

  const std::vector<std::pair<std::string_view, std::string_view>> files_{
      {"/index.html", "<!doctype html><title>page</title>"},
      {"/about.html", "<p>about</p>"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/assets/app-1234abcd.js", "export const x = 1;"},
      {"/assets/art.png", "\x89PNG fake"},
  };
  std::vector<std::vector<std::uint8_t>> compressed_;
  std::vector<EmbeddedAsset> entries_;
  // Built from an empty table; SetUp puts the real one in place before a test body runs.
  AppContext context_ = qp::config::generate_context(AssetTable({}));
};

struct Resolution {
  std::string_view request;
  std::string_view served_path;
};

TEST_F(SmallFrontEnd, ResolvesEachRequestThroughTheFallbackChain) {
  // The query and the fragment are dropped, and the leading slash may be missing. /about finds
  // /about.html, /docs finds /docs/index.html, and an unknown path gets the page. Names are
  // case-sensitive, so /INDEX.html reaches the page through that last fallback, and a missing
  // script is answered with HTML too.
  const Resolution cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"index.html", "/index.html"},
      {"/index.html?window=welcome", "/index.html"},
      {"/index.html#top", "/index.html"},
      {"/about", "/about.html"},
      {"/about.html", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/assets/app-1234abcd.js?v=2", "/assets/app-1234abcd.js"},
      {"/settings", "/index.html"},
      {"/INDEX.html", "/index.html"},
      {"/assets/missing.js", "/index.html"},
  };
  for (const auto& c : cases) {
    const auto served = serve_asset(context_, c.request);
    ASSERT_TRUE(served.has_value()) << c.request;
    EXPECT_EQ(served->path, c.served_path) << c.request;
  }
}

TEST_F(SmallFrontEnd, ServesThePlainBytesWithTheirMediaType) {
  const auto script = serve_asset(context_, "/assets/app-1234abcd.js");
  ASSERT_TRUE(script.has_value());
  // The table holds Brotli data, so equality with the source text shows that the bytes are
  // decompressed before they are served.
  EXPECT_EQ(script->bytes, bytes_of("export const x = 1;"));
  EXPECT_EQ(script->media_type, "text/javascript");
  EXPECT_TRUE(script->headers.empty());
  const auto image = serve_asset(context_, "/assets/art.png");
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->media_type, "image/png");
  EXPECT_TRUE(image->headers.empty());
}

TEST_F(SmallFrontEnd, EveryHtmlResponseCarriesThePolicy) {
  // /settings has no file and gets the page through the fallback. The policy must be there too, so
  // it depends on what is served and not on the request.
  for (const auto request : {"/", "/about", "/docs", "/settings"}) {
    const auto served = serve_asset(context_, request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->media_type, "text/html");
    ASSERT_EQ(served->headers.size(), 1u) << request;
    EXPECT_EQ(served->headers[0].first, "Content-Security-Policy");
    EXPECT_EQ(served->headers[0].second, qp::config::kContentSecurityPolicy) << request;
  }
}

TEST_F(SmallFrontEnd, PageHashesExtendTheScriptSources) {
  // The hashes follow 'self' in the order given, with their own quotes. 'self' has to stay, or the
  // page's own script files would no longer load.
  const std::string_view hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const auto context = make_context(hashes);
  const auto served = serve_asset(context, "/");
  ASSERT_TRUE(served.has_value());
  ASSERT_EQ(served->headers.size(), 1u);
  EXPECT_EQ(served->headers[0].second,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "media-src 'self' data: blob:; script-src 'self' 'sha256-AAAA' 'sha256-BBBB'");
}

TEST_F(SmallFrontEnd, WithoutAPageOnlyExistingFilesAreServed) {
  // Without /index.html the last step of the chain has nothing to give, so unknown paths fail
  // instead of getting the page. /about still resolves, as it has a file of its own.
  const auto context = make_context({}, /*with_index=*/false);
  EXPECT_FALSE(serve_asset(context, "/").has_value());
  EXPECT_FALSE(serve_asset(context, "/settings").has_value());
  EXPECT_TRUE(serve_asset(context, "/about").has_value());
}

TEST(PolicyWithScriptHashes, AddsToAnExistingScriptDirective) {
  EXPECT_EQ(
      qp::shell::policy_with_script_hashes("default-src 'none'; script-src 'self'", {"'sha256-X'"}),
      "default-src 'none'; script-src 'self' 'sha256-X'");
  // A policy with neither script-src nor default-src does not limit scripts. Adding a script-src
  // with hashes would start to limit them, so the policy stays as it is; so does one with no
  // hashes to add.
  EXPECT_EQ(qp::shell::policy_with_script_hashes("img-src data:", {"'sha256-X'"}), "img-src data:");
  EXPECT_EQ(qp::shell::policy_with_script_hashes("default-src 'self'", {}), "default-src 'self'");
}

TEST(MediaTypeFor, FollowsTheExtension) {
  // The case of the extension does not matter, and it is taken from the last path part, so the dot
  // in /dir.d/file does not count. Without an extension the type is application/octet-stream.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/a.js", "text/javascript"},
      {"/a.mjs", "text/javascript"},
      {"/a.css", "text/css"},
      {"/index.html", "text/html"},
      {"/a.png", "image/png"},
      {"/A.PNG", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/a.json", "application/json"},
      {"/f.woff2", "font/woff2"},
      {"/favicon.ico", "image/x-icon"},
      {"/noext", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(qp::shell::media_type_for(path), type) << path;
}

// istreambuf_iterator reads raw characters and skips no whitespace, and binary mode prevents
// newline translation, so the result is exact. A file that cannot be opened gives an empty vector,
// not an error.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedFrontEnd, ServesEveryBuiltFileAsBuilt) {
  const auto context = qp::config::generate_context(qp::config::embedded_assets());
  int scripts = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QP_WEB_DIST)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(entry.path(), QP_WEB_DIST).generic_string();
    const auto served = serve_asset(context, path);
    ASSERT_TRUE(served.has_value()) << path;
    // An unknown path would be answered with the page, so has_value() alone proves little; the
    // served path shows that this very file was found.
    EXPECT_EQ(served->path, path);
    EXPECT_EQ(served->bytes, read_file(entry.path())) << path;
    const auto ext = entry.path().extension();
    if (ext == ".js") {
      ++scripts;
      EXPECT_EQ(served->media_type, "text/javascript") << path;
    }
    if (ext == ".png") {
      EXPECT_EQ(served->media_type, "image/png") << path;
    }
    if (ext == ".css") {
      EXPECT_EQ(served->media_type, "text/css") << path;
    }
  }
  // Guards against a folder without scripts: over an empty one the loop would check nothing and
  // still pass.
  EXPECT_GT(scripts, 0);
  const auto welcome = serve_asset(context, "/index.html?window=welcome");
  const auto panel = serve_asset(context, "index.html");
  ASSERT_TRUE(welcome && panel);
  EXPECT_EQ(welcome->bytes, panel->bytes);
  EXPECT_EQ(welcome->bytes, read_file(fs::path(QP_WEB_DIST) / "index.html"));
}

}  // namespace
