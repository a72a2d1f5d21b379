// The start-up's ports as the program really runs them.
#pragma once

#include <filesystem>
#include <memory>

#include "nucleo/base/configuracao.hpp"
#include "nucleo/servico/fachada.hpp"
#include "src/programa/partida.hpp"

namespace lirno::programa {

// The real service from the build-time texts, or the stub when they (or the environment)
// cannot make one: a test configuration, an empty key, host or domain list, a floor that
// is not a number, LOCALAPPDATA or APPDATA missing or relative.
std::shared_ptr<servico::Fachada> criar_fachada(const TextosDeConstrucao& textos);

// Until the windows exist, the application cannot be started: a hand-over start still
// confirms its swap first (or gives way with 0), then the start ends with 101.
int executar_sem_janelas(Aplicacao app);

// Every port wired to the real system. `caixa` must outlive the ports.
PortasDaPartida portas_reais(const TextosDeConstrucao& textos,
                             const std::filesystem::path& executavel,
                             caixa_de_mensagem::CaixaDeMensagem& caixa);

}  // namespace lirno::programa
