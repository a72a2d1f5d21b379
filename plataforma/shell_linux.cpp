// The shell change notification on Linux: a process-wide counter.
#include "plataforma/shell.hpp"

#include <atomic>

namespace lirno::plataforma {

namespace {
std::atomic<std::uint64_t> g_notificacoes{0};
}  // namespace

void notificar_mudanca_de_associacoes() { g_notificacoes.fetch_add(1); }

std::uint64_t notificacoes_de_associacoes() { return g_notificacoes.load(); }

void zerar_notificacoes_de_associacoes() { g_notificacoes.store(0); }

}  // namespace lirno::plataforma
