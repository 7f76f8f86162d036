// The owning pointers give back exactly the references and blocks they own:
// each object's finalisation (or a block's free function) is watched, so a
// leak shows as "still alive" and a double free as a second finalisation
// (or GLib's own critical, which these tests make fatal).
#include "glib/owning_ptr.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace qp::glib {
namespace {

// Counts the finalisations of the objects it watches.
struct Finalized {
  int count = 0;
  void watch(GObject* object) {
    g_object_weak_ref(
        object, [](gpointer self, GObject*) { ++static_cast<Finalized*>(self)->count; }, this);
  }
};

GObject* new_object(Finalized& finalized) {
  auto* object = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  finalized.watch(object);
  return object;
}

class OwningPtr : public ::testing::Test {
 protected:
  OwningPtr() {
    previous_ = g_log_set_always_fatal(
        static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
  }
  ~OwningPtr() override { g_log_set_always_fatal(previous_); }

 private:
  GLogLevelFlags previous_;
};

TEST_F(OwningPtr, AdoptTakesTheCallersReferenceAndGivesItBackOnce) {
  Finalized finalized;
  {
    auto owned = GObjectPtr<GObject>::adopt(new_object(finalized));
    EXPECT_EQ(owned.get()->ref_count, 1u);
  }
  EXPECT_EQ(finalized.count, 1);
}

TEST_F(OwningPtr, RefAddsAReferenceOfItsOwnToABorrowedObject) {
  Finalized finalized;
  GObject* borrowed = new_object(finalized);
  { auto held = GObjectPtr<GObject>::ref(borrowed); }
  EXPECT_EQ(finalized.count, 0) << "the lender's reference is still there";
  EXPECT_EQ(borrowed->ref_count, 1u);
  g_object_unref(borrowed);
  EXPECT_EQ(finalized.count, 1);
}

TEST_F(OwningPtr, AFloatingObjectIsSunkNotLeftFloating) {
  for (const bool adopted : {true, false}) {
    Finalized finalized;
    auto* floating = static_cast<GObject*>(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
    finalized.watch(floating);
    {
      auto owned =
          adopted ? GObjectPtr<GObject>::adopt(floating) : GObjectPtr<GObject>::ref(floating);
      EXPECT_FALSE(g_object_is_floating(owned.get()));
      EXPECT_EQ(owned.get()->ref_count, 1u);
    }
    EXPECT_EQ(finalized.count, 1) << (adopted ? "adopt" : "ref");
  }
}

TEST_F(OwningPtr, CopiesAddReferencesMovesAndSwapsDoNot) {
  Finalized finalized;
  auto first = GObjectPtr<GObject>::adopt(new_object(finalized));
  GObject* object = first.get();
  {
    GObjectPtr<GObject> copy = first;
    EXPECT_EQ(object->ref_count, 2u);
    GObjectPtr<GObject> assigned;
    assigned = copy;
    EXPECT_EQ(object->ref_count, 3u);
    assigned = assigned;  // self-assignment keeps its one reference
    EXPECT_EQ(object->ref_count, 3u);
  }
  EXPECT_EQ(object->ref_count, 1u);
  GObjectPtr<GObject> moved = std::move(first);
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(object->ref_count, 1u);
  GObjectPtr<GObject> target;
  target = std::move(moved);
  EXPECT_EQ(object->ref_count, 1u);
  EXPECT_EQ(finalized.count, 0);
  target.reset();
  EXPECT_EQ(finalized.count, 1);
  target.reset();  // twice: nothing more to give back
  EXPECT_EQ(finalized.count, 1);
}

TEST_F(OwningPtr, AssigningOverAnObjectGivesBackTheOldOne) {
  Finalized old_one;
  Finalized new_one;
  auto owned = GObjectPtr<GObject>::adopt(new_object(old_one));
  owned = GObjectPtr<GObject>::adopt(new_object(new_one));
  EXPECT_EQ(old_one.count, 1);
  EXPECT_EQ(new_one.count, 0);
  owned = nullptr;
  EXPECT_EQ(new_one.count, 1);
}

TEST_F(OwningPtr, ReleaseHandsTheReferenceOn) {
  Finalized finalized;
  GObject* handed = nullptr;
  {
    auto owned = GObjectPtr<GObject>::adopt(new_object(finalized));
    handed = owned.release();
    EXPECT_FALSE(owned);
  }
  EXPECT_EQ(finalized.count, 0);
  g_object_unref(handed);  // as the call that took it would
  EXPECT_EQ(finalized.count, 1);
}

// A GBytes whose block's free function counts.
GBytes* counted_bytes(int& freed) {
  static const char kData[] = "bytes";
  return g_bytes_new_with_free_func(
      kData, sizeof kData, [](gpointer count) { ++*static_cast<int*>(count); }, &freed);
}

TEST_F(OwningPtr, ABlockIsFreedByItsTypesFunctionOnceUnlessReleased) {
  int freed = 0;
  { GPtr<GBytes> bytes(counted_bytes(freed)); }
  EXPECT_EQ(freed, 1);

  GBytes* handed = nullptr;
  {
    GPtr<GBytes> bytes(counted_bytes(freed));
    GPtr<GBytes> moved = std::move(bytes);
    handed = moved.release();
  }
  EXPECT_EQ(freed, 1);
  g_bytes_unref(handed);
  EXPECT_EQ(freed, 2);
}

TEST_F(OwningPtr, AFloatingVariantIsSunkAndABorrowedOneGainsAReference) {
  GVariant* floating = g_variant_new_string("floating");
  {
    GPtr<GVariant> owned = sink_variant(floating);
    EXPECT_FALSE(g_variant_is_floating(owned.get()));
  }  // a floating reference left behind would be given back by nobody

  GPtr<GVariant> lender = sink_variant(g_variant_new_int32(7));
  { GPtr<GVariant> borrower = sink_variant(lender.get()); }
  EXPECT_EQ(g_variant_get_int32(lender.get()), 7) << "the lender's reference outlived the borrower";
  EXPECT_EQ(sink_variant(nullptr), nullptr);
}

TEST_F(OwningPtr, AnOutParameterFillsItsOwnerOnlyWithWhatTheCallGave) {
  // A step that succeeds, or fails with a text, as GLib's calls do with a GError.
  const auto step = [](gchar** failure, const char* why) {
    if (why != nullptr) *failure = g_strdup(why);
    return why == nullptr;
  };
  GPtr<gchar> error;
  EXPECT_FALSE(step(out(error), "first"));
  EXPECT_STREQ(error.get(), "first");
  error.reset();
  // The first step succeeds, the second fails, in one full expression.
  const bool written = step(out(error), nullptr) && step(out(error), "close failed");
  EXPECT_FALSE(written);
  EXPECT_STREQ(error.get(), "close failed");

  GPtr<GError> failure;
  g_set_error_literal(out(failure), G_FILE_ERROR, G_FILE_ERROR_NOENT, "no such file");
  ASSERT_NE(failure, nullptr);
  EXPECT_STREQ(failure->message, "no such file");
}

}  // namespace
}  // namespace qp::glib
