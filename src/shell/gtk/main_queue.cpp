#include "shell/gtk/main_queue.hpp"

#include <glib.h>

#include "glib/owning_ptr.hpp"

namespace qp::shell::gtk {

MainQueue::MainQueue() : main_thread_(std::this_thread::get_id()) {}

MainQueue::~MainQueue() { close(); }

bool MainQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  tasks_.push_back(std::move(task));
  schedule_locked();
  return true;
}

void MainQueue::schedule_locked() {
  if (scheduled_) return;
  scheduled_ = true;
  // One idle source at a time drains the whole queue, so tasks keep their
  // order. (g_main_context_invoke would run it at once on the main thread,
  // inside this lock.)
  const glib::GPtr<GSource> source(g_idle_source_new());
  g_source_set_priority(source.get(), G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source.get(),
      [](gpointer data) -> gboolean {
        (*static_cast<std::shared_ptr<MainQueue>*>(data))->drain();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<MainQueue>(shared_from_this()),
      [](gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); });
  g_source_attach(source.get(), g_main_context_default());
}

void MainQueue::drain() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty() || closed_) {
        scheduled_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

void MainQueue::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(tasks_);
    done_.notify_all();
  }
}

}  // namespace qp::shell::gtk
