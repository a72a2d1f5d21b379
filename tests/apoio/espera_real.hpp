// Waiting, in real time, for what another process does: only for tests with real
// processes, where no waiting seam reaches.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace lirno::teste {

// Polls the condition until it holds; false once the limit has passed.
inline bool ate_que(const std::function<bool()>& condicao,
                    std::chrono::milliseconds limite = std::chrono::seconds(20)) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (!condicao()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace lirno::teste
