// The signature query on Linux: no Authenticode of its own, and the query's mechanics
// (output pipe, reader thread, polling, time limit) over the child-process seam.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "plataforma/authenticode.hpp"
#include "plataforma/executor_script.hpp"
#include "plataforma/filho.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"
#include "plataforma/scripts_powershell.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;

namespace {

// The five lines are a few hundred bytes; a program that writes without end is still
// drained (so it never blocks on a full pipe), but only this much is kept.
constexpr std::size_t kTetoDaSaida = std::size_t{1} << 20;

struct Leitura {
  std::mutex mutex;
  std::string bytes;
  bool falhou = false;
};

void ler_ate_o_fim(int fd, const std::shared_ptr<Leitura>& leitura) {
  std::string bytes;
  bool falhou = false;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      falhou = true;
      break;
    }
    if (n == 0) break;
    const auto lidos = static_cast<std::size_t>(n);
    if (bytes.size() < kTetoDaSaida)
      bytes.append(buf, std::min(lidos, kTetoDaSaida - bytes.size()));
  }
  ::close(fd);
  std::lock_guard trava(leitura->mutex);
  leitura->bytes = std::move(bytes);
  leitura->falhou = falhou;
}

}  // namespace

ResultadoSo<SaidaDaConsulta> consultar_com_programa(const fs::path& programa,
                                                    const std::vector<std::string>& argumentos,
                                                    const fs::path& alvo,
                                                    const TemposDaConsulta& tempos) {
  int cano[2];
  if (::pipe2(cano, O_CLOEXEC) != 0) return erro_de_errno(errno);
  OpcoesFilho opcoes;
  opcoes.sem_variaveis = {std::string(kVariavelModulos)};
  opcoes.variaveis = {{std::string(script::kVariavelAlvo), alvo.string()}};
  opcoes.saida = cano[1];
  auto filho = iniciar_filho(programa, argumentos, opcoes);
  // Only the child keeps the write end: the reader sees the end of the output when the
  // program (and whatever inherited its output) has closed it.
  ::close(cano[1]);
  if (!filho.ok()) {
    ::close(cano[0]);
    return filho.erro();
  }

  auto leitura = std::make_shared<Leitura>();
  std::thread leitor;
  try {
    leitor = std::thread([fd = cano[0], leitura] { ler_ate_o_fim(fd, leitura); });
  } catch (const std::system_error& e) {
    ::close(cano[0]);
    (void)filho->terminar();
    (void)filho->aguardar();
    return erro_de_errno(e.code().value());
  }

  const auto prazo = agora_monotonico() + tempos.limite;
  for (;;) {
    auto fim = filho->consultar();
    if (!fim.ok()) break;
    if (fim->has_value()) {
      leitor.join();
      std::lock_guard trava(leitura->mutex);
      if (leitura->falhou) return SaidaDaConsulta(std::string());
      return SaidaDaConsulta(std::move(leitura->bytes));
    }
    if (agora_monotonico() >= prazo) break;
    esperar(tempos.intervalo);
  }
  (void)filho->terminar();
  (void)filho->aguardar();
  leitor.detach();
  return SaidaDaConsulta();
}

ResultadoSo<SaidaDaConsulta> consultar_com_powershell(const fs::path& alvo,
                                                      const TemposDaConsulta& tempos) {
  return consultar_com_programa(caminho_do_powershell(),
                                argumentos_do_powershell(script::kAssinatura), alvo, tempos);
}

ResultadoSo<SaidaDaConsulta> consultar_authenticode(const fs::path&) {
  return erro_descrito(std::string(kTextoSemAuthenticode));
}

}  // namespace lirno::plataforma
