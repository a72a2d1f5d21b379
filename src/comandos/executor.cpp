// The thread-per-work executor.
#include "src/comandos/executor.hpp"

#include <thread>

namespace lirno::comandos {

namespace {

class ExecutorDeThreads final : public Executor {
 public:
  bool iniciar(std::function<void()> trabalho) noexcept override {
    try {
      std::thread([t = std::move(trabalho)]() noexcept {
        try {
          t();
        } catch (...) {
          // The work's answer channel answers for it when it goes away.
        }
      }).detach();
      return true;
    } catch (...) {
      // No thread (std::system_error) or no memory for its state.
      return false;
    }
  }
};

}  // namespace

std::shared_ptr<Executor> executor_de_threads() { return std::make_shared<ExecutorDeThreads>(); }

}  // namespace lirno::comandos
