// Tests: the main thread's work queue keeps the posting order, also with many threads
// posting at once, and drops work once it is closed.
#include "src/janelas/fila.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace lirno::janelas {
namespace {

// A main context of the test's own, turned until it has nothing left to do.
struct Contexto {
  GMainContext* c = g_main_context_new();
  ~Contexto() { g_main_context_unref(c); }
  void drenar() {
    while (g_main_context_iteration(c, FALSE)) {
    }
  }
};

TEST(FilaPrincipal, OrdemDePostagem) {
  Contexto ctx;
  FilaPrincipal fila(ctx.c);
  std::vector<int> feitos;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(fila.postar([&feitos, i] { feitos.push_back(i); }));
  // Nothing runs before the loop turns: posting never runs work on the caller's thread.
  EXPECT_TRUE(feitos.empty());
  ctx.drenar();
  ASSERT_EQ(feitos.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(feitos[static_cast<std::size_t>(i)], i);

  // Work posted by work runs after what was already waiting.
  feitos.clear();
  ASSERT_TRUE(fila.postar([&] {
    feitos.push_back(1);
    fila.postar([&] { feitos.push_back(3); });
  }));
  ASSERT_TRUE(fila.postar([&] { feitos.push_back(2); }));
  ctx.drenar();
  EXPECT_EQ(feitos, (std::vector<int>{1, 2, 3}));
}

TEST(FilaPrincipal, CadaThreadMantemSuaOrdem) {
  Contexto ctx;
  FilaPrincipal fila(ctx.c);
  constexpr int kThreads = 4, kItens = 500;
  std::vector<std::pair<int, int>> feitos;
  std::atomic<int> prontas{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kItens; ++i) fila.postar([&feitos, t, i] { feitos.emplace_back(t, i); });
      ++prontas;
    });
  }
  // The loop turns while the threads post, as the real main loop would.
  while (prontas.load() < kThreads) g_main_context_iteration(ctx.c, FALSE);
  for (auto& t : threads) t.join();
  ctx.drenar();
  ASSERT_EQ(feitos.size(), static_cast<std::size_t>(kThreads * kItens));
  std::map<int, int> proximo;
  for (auto [t, i] : feitos) {
    EXPECT_EQ(i, proximo[t]) << "thread " << t;
    proximo[t] = i + 1;
  }
}

TEST(FilaPrincipal, FechadaDescartaERecusa) {
  Contexto ctx;
  FilaPrincipal fila(ctx.c);
  int feitos = 0;
  ASSERT_TRUE(fila.postar([&] { ++feitos; }));
  fila.fechar();
  EXPECT_FALSE(fila.postar([&] { ++feitos; }));
  ctx.drenar();
  EXPECT_EQ(feitos, 0);
}

}  // namespace
}  // namespace lirno::janelas
