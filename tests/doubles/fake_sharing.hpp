// An AppKit sharing double: content views of given bounds per native window,
// URLs accepted unless a test rejects them, and a record of every picker made
// and where it was shown.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doubles/fake_objects.hpp"
#include "platform/sharing.hpp"

namespace qp::doubles {

// Carries one share from window to picker and keeps what was shown. A listed window yields a view
// holding a copy of its bounds, an accepted string yields a URL object, and that URL yields a
// picker; showing the picker appends a ShownPicker to the record. Nothing here takes a lock, so
// set-up, calls and reads of the record belong on one thread.
struct ShownPicker {
  std::string url;
  platform::ViewRect rect;
  platform::ViewRect view_bounds;
  int preferred_edge = 0;
};

class FakeSharing final : public platform::SharingFramework {
 public:
  // Content-view bounds per native window; a window not listed has no content view.
  std::map<shell::NativeWindowRef, platform::ViewRect> content_views;
  // Matched against the whole text, so a URL that differs in one character is still accepted.
  std::set<std::string> rejected_urls;
  bool available = true;

  bool picker_available() const override { return available; }

  std::vector<ShownPicker> shown() const { return shown_; }
  int pickers_made() const { return pickers_made_; }
  // Pickers count in a counter of their own: live_objects() covers views, URLs and their path
  // strings, and leaves out a picker that is still held.
  int live_pickers() const { return pickers_->live(); }
  int live_objects() const { return counter_->live(); }

  platform::Retained<platform::ViewObject> content_view(shell::NativeWindowRef window) override {
    auto found = content_views.find(window);
    if (found == content_views.end()) return nullptr;
    return std::make_unique<View>(counter_, found->second);
  }
  platform::Retained<platform::UrlObject> url_with_string(std::string_view text) override {
    if (rejected_urls.contains(std::string(text))) return nullptr;
    return std::make_unique<FakeUrl>(counter_, std::string(text));
  }
  platform::Retained<platform::SharingPickerObject> make_picker(
      const platform::UrlObject& url) override {
    ++pickers_made_;
    // The URL must be one that url_with_string made: the cast to a reference throws std::bad_cast
    // for another UrlObject type. The picker copies the text, so the URL may be released before
    // the picker is shown.
    return std::make_unique<Picker>(pickers_, *this,
                                    dynamic_cast<const FakeUrl&>(url).text().value_or(""));
  }

 private:
  class View final : public platform::ViewObject, Counted {
   public:
    View(LiveCounter counter, platform::ViewRect bounds)
        : Counted(std::move(counter)), bounds_(bounds) {}
    platform::ViewRect bounds() const override { return bounds_; }

   private:
    platform::ViewRect bounds_;
  };

  class Picker final : public platform::SharingPickerObject, Counted {
   public:
    Picker(LiveCounter counter, FakeSharing& sharing, std::string url)
        : Counted(std::move(counter)), sharing_(sharing), url_(std::move(url)) {}
    void show_relative_to_rect(const platform::ViewRect& rect, const platform::ViewObject& view,
                               int preferred_edge) override {
      // The bounds are read now and stored by value, so the record outlives both the view and the
      // picker. Showing one picker twice adds two entries.
      sharing_.shown_.push_back({url_, rect, view.bounds(), preferred_edge});
    }

   private:
    FakeSharing& sharing_;
    std::string url_;
  };

  LiveCounter counter_ = std::make_shared<LiveObjects>();
  LiveCounter pickers_ = std::make_shared<LiveObjects>();
  std::vector<ShownPicker> shown_;
  int pickers_made_ = 0;
};

}  // namespace qp::doubles
