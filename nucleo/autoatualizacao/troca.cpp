// The swap sequence.
//
// Why it is shaped so: the installed path is what every shortcut, the autostart value and
// the Uninstall entry name, so at no instant may it stand empty. On Linux a running
// executable can be replaced by a rename, and a hard link gives a second name without
// moving the first: ".old" is made a link to the installed file, and ".new" is then
// renamed over the installed path in one step. Putting the old one back is again one
// rename over the installed path, never a delete first. The swap holds a lock that a
// launcher started meanwhile sees, so that its start-up check never rolls back a swap
// that is still running, and the renames run under the exit barrier, so that a click on
// the exit in the middle of them waits for them. The old and the new process talk only
// through the marker files; the new one proves it runs the announced version by writing
// it into "launcher-pronto" once it has matched the one-time token of
// "launcher-troca-pendente".
#include "nucleo/autoatualizacao/troca.hpp"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "nucleo/autoatualizacao/rotinas.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/monotonico.hpp"
#include "plataforma/relogio.hpp"

namespace lirno::autoatualizacao {

namespace fs = std::filesystem;
namespace pf = plataforma;
using launcher::com_sufixo;
using launcher::remover_arquivo_ou_pasta;

namespace {

constexpr int kRepeticoesDaConferencia = 8;
constexpr std::chrono::milliseconds kPausaDaConferencia{400};
constexpr std::chrono::milliseconds kPassoDaEspera{100};

Erro sistema(std::string_view texto) { return Erro(TipoErro::Sistema, std::string(texto)); }

// The I/O failure as a log line writes it: its text and its code in option form.
std::string falha_de_io(const pf::ErroSo& e) {
  const std::string codigo =
      e.codigo_windows ? "Some(" + std::to_string(e.codigo_windows) + ")" : "None";
  return e.texto() + " (código " + codigo + ")";
}

class Sequencia {
 public:
  explicit Sequencia(const TrocaLauncher& t)
      : t_(t),
        pasta_(t.pasta_estado),
        antigo_(com_sufixo(t.instalado, launcher::kSufixoAntigo)),
        copia_(com_sufixo(t.instalado, launcher::kSufixoNovo)),
        pendente_(t.pasta_estado / launcher::kArquivoPendente),
        pronto_(t.pasta_estado / launcher::kArquivoPronto) {}

  Resultado<ResultadoTroca> executar();
  void anotar_resultado(const Resultado<ResultadoTroca>& r);

 private:
  void anotar(std::string_view linha) { anotar_troca(pasta_, linha); }
  Resultado<void> copiar_e_conferir();
  // Puts the old executable back after the renames; on failure makes sure the installed
  // path still holds a launcher.
  Resultado<void> devolver();
  // Nothing when the new process confirmed, else why not.
  std::optional<std::string> esperar_confirmacao(pf::ProcessoFilho& novo);
  Resultado<ResultadoTroca> desfazer(pf::ProcessoFilho& novo, std::string motivo);

  const TrocaLauncher& t_;
  const fs::path& pasta_;
  const fs::path antigo_;
  const fs::path copia_;
  const fs::path pendente_;
  const fs::path pronto_;
  std::optional<std::string> antes_;  // "launcher-tentado" before the swap
};

Resultado<void> Sequencia::copiar_e_conferir() {
  if (auto r = copiar_sem_links(t_.novo, copia_); !r.ok()) return r;
  for (int repeticoes = 0;; ++repeticoes) {
    auto r = conferir_copia(copia_, t_);
    if (r.ok()) return r;
    // A copy that differs stays different: only a copy that could not be read (held by a
    // scanner, say) is looked at again.
    const Erro& e = r.erro();
    if (e.tipo != TipoErro::Sistema || e.texto.find(kTextoNaoConfere) != std::string::npos ||
        repeticoes == kRepeticoesDaConferencia)
      return r;
    pf::esperar(kPausaDaConferencia);
  }
}

Resultado<void> Sequencia::devolver() {
  auto r = devolver_antigo(t_.instalado, antigo_);
  if (!r.ok() && !pf::ler_metadados(t_.instalado, pf::Ligacoes::NaoSeguir).ok()) {
    // Nothing at the installed path: the verified new copy is better than nothing, and the
    // next start-up's check finishes the roll-back from ".old".
    (void)pf::renomear(copia_, t_.instalado);
  }
  return r;
}

std::optional<std::string> Sequencia::esperar_confirmacao(pf::ProcessoFilho& novo) {
  const auto prazo = pf::agora_monotonico() + t_.espera;
  auto recusa = [&](const std::string& lido) {
    return "o novo declarou a versão " + lido + ", não a esperada";
  };
  for (;;) {
    if (auto lido = launcher::ler_pronto(pasta_)) {
      if (*lido == t_.versao) return std::nullopt;
      return recusa(*lido);
    }
    if (auto fim = novo.consultar(); fim.ok() && fim->has_value()) {
      if (launcher::ler_pronto(pasta_) == t_.versao) return std::nullopt;
      return "o novo encerrou sem ficar pronto (" + texto_do_fim(**fim) + ")";
    }
    if (pf::agora_monotonico() >= prazo) {
      // One last look: a confirmation that landed during the last pause still counts.
      if (auto lido = launcher::ler_pronto(pasta_)) {
        if (*lido == t_.versao) return std::nullopt;
        return recusa(*lido);
      }
      return "o novo não ficou pronto a tempo";
    }
    pf::esperar(kPassoDaEspera);
  }
}

Resultado<ResultadoTroca> Sequencia::desfazer(pf::ProcessoFilho& novo, std::string motivo) {
  (void)novo.terminar();
  (void)novo.aguardar();
  (void)pf::remover_arquivo(pendente_);
  if (auto r = devolver(); !r.ok()) return std::move(r).erro();
  return ResultadoTroca::desfeito(std::move(motivo));
}

Resultado<ResultadoTroca> Sequencia::executar() {
  iniciar_log_troca(pasta_, "troca do launcher para " + t_.versao + " (o executável é " +
                                t_.instalado.string() + ")");
  if (launcher::ja_tentado(pasta_, t_.versao)) return sistema(kTextoJaTentada);
  if (auto m = pf::ler_metadados(t_.novo, pf::Ligacoes::Seguir);
      !m.ok() || m->tipo != pf::TipoEntrada::Arquivo)
    return sistema(kTextoForaDoPreparo);
  auto sha = sha256_do_arquivo(t_.novo);
  if (!sha.ok()) return std::move(sha).erro();
  if (*sha != t_.sha256) return sistema(kTextoMudou);
  anotar("1 conferido o novo no Preparo: " + descrever_arquivo(t_.novo));

  remover_arquivo_ou_pasta(copia_);
  if (auto r = copiar_e_conferir(); !r.ok()) {
    anotar("2 cópia ao lado do instalado FALHOU: " + texto_de_exibicao(r.erro()));
    remover_arquivo_ou_pasta(copia_);
    return std::move(r).erro();
  }
  anotar("2 cópia ao lado conferida: " + descrever_arquivo(copia_));

  if (auto lido = pf::ler_arquivo(pasta_ / launcher::kArquivoTentado);
      lido.ok() && utf8_valido(*lido))
    antes_ = std::move(*lido);
  launcher::marcar_tentado(pasta_, t_.versao);
  anotar("3 versão marcada como tentada");

  {
    // The process's exit waits while the installed executable is moved about, and once
    // the exit has begun no move starts.
    const auto guarda = t_.barreira->segurar();
    if (!guarda) {
      remover_arquivo_ou_pasta(copia_);
      restaurar_tentado(antes_, pasta_);
      return sistema(kTextoEncerrando);
    }
    afastar_antigo(t_.instalado, antigo_);
    if (auto r = ligar_com_tentativas(t_.instalado, antigo_); !r.ok()) {
      anotar("4 instalado -> .old FALHOU: " + falha_de_io(r.erro()));
      remover_arquivo_ou_pasta(copia_);
      restaurar_tentado(antes_, pasta_);
      return erro_de_io(r.erro());
    }
    anotar("4 instalado -> .old feito");

    if (auto r = renomear_com_tentativas(copia_, t_.instalado); !r.ok()) {
      anotar("5 .new -> instalado FALHOU: " + falha_de_io(r.erro()));
      if (auto d = devolver(); !d.ok()) return std::move(d).erro();
      remover_arquivo_ou_pasta(copia_);
      restaurar_tentado(antes_, pasta_);
      return erro_de_io(r.erro());
    }
    anotar("5 .new -> instalado feito");
  }

  // A stale confirmation left in place would confirm the swap before the new process runs.
  auto apagado = pf::remover_arquivo(pronto_);
  if (auto ainda = pf::tipo_da_entrada(pronto_);
      ainda.ok() || !pf::codigo::ausente(ainda.erro().codigo_windows)) {
    const std::string porque = !apagado.ok() ? apagado.erro().texto()
                               : ainda.ok()  ? std::string("continua lá")
                                             : ainda.erro().texto();
    if (auto d = devolver(); !d.ok()) return std::move(d).erro();
    restaurar_tentado(antes_, pasta_);
    return sistema("não consegui apagar launcher-pronto (" + porque + ")");
  }
  const std::string token = gerar_token();
  if (auto r = escrever_atomico(pendente_, token + ":" + t_.versao); !r.ok()) {
    if (auto d = devolver(); !d.ok()) return std::move(d).erro();
    restaurar_tentado(antes_, pasta_);
    return std::move(r).erro();
  }

  std::vector<std::string> argumentos = {"--pos-atualizacao", t_.versao, token};
  argumentos.insert(argumentos.end(), t_.argumentos_extras.begin(), t_.argumentos_extras.end());
  auto novo = iniciar_destacado(t_.instalado, argumentos);
  if (!novo.ok()) {
    const std::string e = texto_de_exibicao(novo.erro());
    anotar("6 abrir o novo FALHOU: " + e);
    (void)pf::remover_arquivo(pendente_);
    if (auto d = devolver(); !d.ok()) return std::move(d).erro();
    restaurar_tentado(antes_, pasta_);
    return ResultadoTroca::desfeito("não abriu: " + e);
  }
  anotar("6 novo aberto, esperando a confirmação");
  if (auto motivo = esperar_confirmacao(*novo)) return desfazer(*novo, std::move(*motivo));
  // "launcher-tentado" keeps the new version on every undo from here: the same version is
  // not tried again for a while.
  return ResultadoTroca::trocado();
}

void Sequencia::anotar_resultado(const Resultado<ResultadoTroca>& r) {
  if (r.ok() && r->tipo == ResultadoTroca::Tipo::Trocado) {
    anotar("RESULTADO: trocado e confirmado");
    return;
  }
  if (r.ok())
    anotar("RESULTADO: desfeito (" + r->motivo + ")");
  else
    anotar("RESULTADO: falhou (" + texto_de_exibicao(r.erro()) + ")");
  anotar("arquivos: instalado " + descrever_arquivo(t_.instalado) + " | .old " +
         descrever_arquivo(antigo_) + " | .new " + descrever_arquivo(copia_));
}

}  // namespace

Resultado<ResultadoTroca> trocar_launcher(const TrocaLauncher& troca) {
  auto trava = launcher::TravaDeTroca::tentar(troca.pasta_estado);
  if (!trava.ok()) return std::move(trava).erro();
  if (!trava->has_value()) return sistema(kTextoOutraTroca);
  Sequencia s(troca);
  auto r = s.executar();
  s.anotar_resultado(r);
  return r;
}

std::string texto_do_fim(const pf::FimDoProcesso& fim) {
  if (fim.por_sinal) return "signal: " + std::to_string(fim.codigo);
  if (fim.codigo & 0x80000000u) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%" PRIx32, fim.codigo);
    return "exit code: " + std::string(buf);
  }
  return "exit code: " + std::to_string(fim.codigo);
}

}  // namespace lirno::autoatualizacao
