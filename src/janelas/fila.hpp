// The main thread's one queue of work: every other thread hands GTK, WebKit, tray and
// notification calls to it, and they run on the main loop in the order they were posted.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace lirno::janelas {

class FilaPrincipal {
 public:
  // Work runs on `contexto` (the default main context when null).
  explicit FilaPrincipal(GMainContext* contexto = nullptr);
  ~FilaPrincipal();
  FilaPrincipal(const FilaPrincipal&) = delete;
  FilaPrincipal& operator=(const FilaPrincipal&) = delete;

  // Callable from any thread. False once the queue is closed: the work is dropped.
  bool postar(std::function<void()> trabalho);
  // Refuses new work and drops what is still waiting (the loop is over).
  void fechar();

 private:
  static gboolean drenar(gpointer eu);

  GMainContext* contexto_;
  std::mutex mutex_;
  std::deque<std::function<void()>> itens_;
  guint fonte_ = 0;  // the idle source that drains, while one is attached
  bool fechada_ = false;
};

}  // namespace lirno::janelas
