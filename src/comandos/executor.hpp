// Where the commands' blocking work runs: never on the window thread, and never behind
// another command's long wait.
#pragma once

#include <functional>
#include <memory>

namespace lirno::comandos {

class Executor {
 public:
  virtual ~Executor() = default;
  // Starts the work; false when it could not be started, and the work is then dropped
  // without running. A work that throws ends quietly.
  virtual bool iniciar(std::function<void()> trabalho) noexcept = 0;
};

// One detached thread per work. A small fixed pool would make a view refresh wait behind
// an install's download or the 45 s wait of a launcher swap; a thread per command in
// flight is what the pages need, and the commands in flight are few.
std::shared_ptr<Executor> executor_de_threads();

}  // namespace lirno::comandos
