// The shell change notification that tells Explorer to reload its file-association data.
// Linux has no such shell: the notifications are only counted, so tests can tell whether
// an operation sent one.
#pragma once

#include <cstdint>

namespace lirno::plataforma {

// SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr) on Windows.
void notificar_mudanca_de_associacoes();
// How many notifications this process has sent since the last reset.
std::uint64_t notificacoes_de_associacoes();
void zerar_notificacoes_de_associacoes();

}  // namespace lirno::plataforma
