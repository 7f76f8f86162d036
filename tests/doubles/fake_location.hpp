// A CoreLocation double: a manager class that may be missing, whose
// authorisation status a test sets (from any thread), and a count of the
// managers made and the permission requests sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "doubles/fake_objects.hpp"
#include "platform/core_location.hpp"

namespace qp::doubles {

class FakeLocation final : public platform::LocationFramework {
 public:
  std::atomic<bool> has_class{true};
  std::atomic<std::int32_t> status{0};
  std::atomic<bool> new_succeeds{true};
  // Status the system reports once the user answers a request; unset: no answer.
  std::atomic<std::int32_t> answer_on_request{-100};
  static constexpr std::int32_t kNoAnswer = -100;

  int managers_made() const { return managers_made_.load(); }
  int requests() const { return requests_.load(); }
  int status_reads() const { return status_reads_.load(); }
  int live_objects() const { return counter_->live(); }

  platform::LocationManagerClass* find_manager_class() override {
    return has_class.load() ? &class_ : nullptr;
  }

 private:
  class Manager final : public platform::LocationManagerObject, Counted {
   public:
    Manager(LiveCounter counter, FakeLocation& location)
        : Counted(std::move(counter)), location_(location) {}
    void request_when_in_use_authorization() override {
      location_.requests_.fetch_add(1);
      const auto answer = location_.answer_on_request.load();
      if (answer != kNoAnswer) location_.status.store(answer);
    }

   private:
    FakeLocation& location_;
  };

  class ManagerClass final : public platform::LocationManagerClass {
   public:
    explicit ManagerClass(FakeLocation& location) : location_(location) {}
    std::int32_t authorization_status() override {
      location_.status_reads_.fetch_add(1);
      return location_.status.load();
    }
    platform::Retained<platform::LocationManagerObject> new_manager() override {
      if (!location_.new_succeeds.load()) return nullptr;
      location_.managers_made_.fetch_add(1);
      return std::make_unique<Manager>(location_.counter_, location_);
    }

   private:
    FakeLocation& location_;
  };

  LiveCounter counter_ = std::make_shared<LiveObjects>();
  ManagerClass class_{*this};
  std::atomic<int> managers_made_{0};
  std::atomic<int> requests_{0};
  std::atomic<int> status_reads_{0};
};

}  // namespace qp::doubles
