// Reading and writing estado.json and preferencias.json.
#include "nucleo/operacao/estado.hpp"

#include <mutex>
#include <new>
#include <optional>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/json/escrita.hpp"
#include "nucleo/json/leitura.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/bloqueio.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/substituicao.hpp"

namespace lirno::json {

// These names are the JSON keys for both reading and writing, so renaming one changes the file
// layout and stops saved files from reading back.
template <>
struct DescricaoRegistro<operacao::AnteriorInstalada> {
  using R = operacao::AnteriorInstalada;
  static constexpr std::string_view nome = "AnteriorInstalada";
  static constexpr auto campos = std::tuple{
      obrigatorio("versao", &R::versao),
      obrigatorio("sha256_executavel", &R::sha256_executavel),
  };
};

template <>
struct DescricaoRegistro<operacao::Instalado> {
  using R = operacao::Instalado;
  static constexpr std::string_view nome = "Instalado";
  // A previous install nests under "anterior" through the AnteriorInstalada description above.
  static constexpr auto campos = std::tuple{
      obrigatorio("versao", &R::versao),
      obrigatorio("sha256_executavel", &R::sha256_executavel),
      obrigatorio("executavel", &R::executavel),
      padrao("abre", &R::abre),
      padrao("registro_nm", &R::registro_nm),
      obrigatorio("nome", &R::nome),
      obrigatorio("motivos", &R::motivos),
      opcional("anterior", &R::anterior),
      padrao("saudavel", &R::saudavel),
      padrao("desabilitado", &R::desabilitado),
  };
};

template <>
struct DescricaoRegistro<operacao::Estado> {
  using R = operacao::Estado;
  static constexpr std::string_view nome = "Estado";
  static constexpr auto campos = std::tuple{
      padrao("ultimo_numero", &R::ultimo_numero),
      padrao("catalogo_sha256", &R::catalogo_sha256),
      padrao("relogio_ancora", &R::relogio_ancora),
      padrao("ultima_serie_cert", &R::ultima_serie_cert),
      padrao("instalados", &R::instalados),
      padrao("atalhos_versao", &R::atalhos_versao),
      padrao("registros_versao", &R::registros_versao),
  };
};

template <>
struct DescricaoRegistro<operacao::Preferencias> {
  using R = operacao::Preferencias;
  static constexpr std::string_view nome = "Preferencias";
  static constexpr auto campos = std::tuple{
      padrao("apps_automaticos", &R::apps_automaticos),
      padrao("launcher_avisado", &R::launcher_avisado),
  };
};

}  // namespace lirno::json

namespace lirno::operacao {

namespace pf = plataforma;
using Json = json::JsonOrdenado;

namespace {

// Unknown keys are ignored, so a file that carries extra fields still reads; read errors are typed
// Sistema.
constexpr json::OpcoesLeitura kOpcoes{json::ChavesDesconhecidas::Ignorar, TipoErro::Sistema};

Resultado<std::string> escrever_json(const Json& j, int recuo) {
  try {
    // Invalid UTF-8 in strings is replaced instead of throwing; an indent of 2 gives indented
    // output, and -1 (the preferences) gives compact one-line output.
    return j.dump(recuo, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return Erro(TipoErro::Sistema, e.what());
  }
}

// The reading allocates as it goes. Running out of memory (none here) is a failure of the
// operation, never a damaged file, which would be set aside and replaced by the defaults.
template <class T>
std::optional<Resultado<T>> ler_sem_excecao(std::string_view bytes) {
  try {
    // Only bad_alloc is caught, and the empty optional tells the caller that memory failed, not
    // the content.
    return json::ler_json<T>(bytes, kOpcoes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// Running out of memory is reported as the platform's out-of-memory code, through the same I/O
// error path as a failed read.
Erro sem_memoria() { return erro_de_io(pf::erro_de_codigo_windows(pf::codigo::kSemMemoria)); }

// Serialises read-modify-write changes of the preferences within the process; the lock of
// the guard file serialises them between processes.
std::mutex g_mutex_preferencias;

}  // namespace

Resultado<Estado> ler_estado_json(std::string_view bytes) {
  return json::ler_json<Estado>(bytes, kOpcoes);
}

Resultado<Preferencias> ler_preferencias_json(std::string_view bytes) {
  return json::ler_json<Preferencias>(bytes, kOpcoes);
}

// Both layouts come from the records' descriptions above, the ones the readers use.
Resultado<std::string> serializar_estado(const Estado& estado) {
  try {
    // The try also covers para_json, since building the tree can throw before escrever_json runs.
    return escrever_json(json::para_json(estado), 2);
  } catch (const std::exception& e) {
    return Erro(TipoErro::Sistema, e.what());
  }
}

Resultado<std::string> serializar_preferencias(const Preferencias& preferencias) {
  try {
    return escrever_json(json::para_json(preferencias), -1);
  } catch (const std::exception& e) {
    return Erro(TipoErro::Sistema, e.what());
  }
}

// A missing file gives the default state and leaves recuperado untouched; another read error
// fails; invalid content gives the defaults and sets recuperado.
Resultado<Estado> carregar_estado(const std::filesystem::path& pasta_estado, bool& recuperado) {
  const std::filesystem::path caminho = pasta_estado / kArquivoEstado;
  auto bytes = pf::ler_arquivo(caminho, kTetoEstado);
  if (!bytes.ok()) {
    // A first run has no estado.json yet, and that is not an error.
    if (bytes.erro().codigo_windows == pf::codigo::kArquivoNaoEncontrado) return Estado{};
    return erro_de_io(bytes.erro());
  }
  auto estado = ler_sem_excecao<Estado>(*bytes);
  if (!estado) return sem_memoria();
  if (estado->ok()) return std::move(*estado);
  // Set aside for support; the file itself stays until the next save replaces it.
  (void)pf::escrever_arquivo(pasta_estado / kArquivoEstadoCorrompido, *bytes);
  recuperado = true;
  return Estado{};
}

Resultado<void> salvar_estado(const std::filesystem::path& pasta_estado, const Estado& estado) {
  auto bytes = serializar_estado(estado);
  if (!bytes.ok()) return std::move(bytes).erro();
  // The state goes through escrever_atomico, unlike the preferences, which use substituir_arquivo
  // without a flush.
  return escrever_atomico(pasta_estado / kArquivoEstado, *bytes);
}

std::filesystem::path caminho_preferencias(const std::filesystem::path& pasta_estado) {
  return pasta_estado / kArquivoPreferencias;
}

namespace {

// Missing or not valid: the defaults. Unreadable for another reason: the error.
Resultado<Preferencias> ler_preferencias_estrito(const std::filesystem::path& pasta_estado) {
  auto bytes = pf::ler_arquivo(caminho_preferencias(pasta_estado), kTetoPreferencias);
  if (!bytes.ok()) {
    if (bytes.erro().codigo_windows == pf::codigo::kArquivoNaoEncontrado) return Preferencias{};
    return erro_de_io(bytes.erro());
  }
  auto lidas = ler_sem_excecao<Preferencias>(*bytes);
  if (!lidas) return sem_memoria();
  // Invalid content falls back to the defaults, so the next change overwrites the bad file.
  return lidas->ok() ? std::move(**lidas) : Preferencias{};
}

}  // namespace

Preferencias ler_preferencias(const std::filesystem::path& pasta_estado) {
  auto r = ler_preferencias_estrito(pasta_estado);
  // Every error, I/O included, collapses to the defaults; changes go through alterar_preferencias,
  // which uses the strict reader and never saves over a file it could not read.
  return r.ok() ? std::move(*r) : Preferencias{};
}

ResultadoDe<void, ErroComando> salvar_preferencias(const std::filesystem::path& pasta_estado,
                                                   const Preferencias& preferencias) {
  if (auto r = criar_pasta(pasta_estado); !r.ok()) return expor_erro(erro_de_io(r.erro()));
  auto bytes = serializar_preferencias(preferencias);
  if (!bytes.ok()) return expor_erro(std::move(bytes).erro());
  // A choice is cheap to make again: no flush, and a file in use fails at once.
  if (auto r = pf::substituir_arquivo(caminho_preferencias(pasta_estado), *bytes,
                                      pf::Durabilidade::SemDescarregar, pf::AlvoEmUso::Falhar);
      !r.ok())
    return expor_erro(erro_de_io(r.erro()));
  return {};
}

ResultadoDe<bool, ErroComando> alterar_preferencias(
    const std::filesystem::path& pasta_estado, const std::function<bool(Preferencias&)>& mudar) {
  // The mutex is taken before the file lock, so threads of this process queue on it and only one
  // at a time waits on the guard file.
  std::lock_guard trava(g_mutex_preferencias);
  if (auto r = criar_pasta(pasta_estado); !r.ok()) return expor_erro(erro_de_io(r.erro()));
  // Bounded, so that a process stopped while it changes them cannot stall this one.
  auto guarda = pf::bloquear_arquivo_ate(pasta_estado / kArquivoPreferenciasGuarda,
                                         pf::ModoBloqueio::Exclusivo, kEsperaPreferencias,
                                         kPassoEsperaPreferencias);
  // A timeout on the guard file comes back as an I/O error, and nothing is read or written.
  if (!guarda.ok()) return expor_erro(erro_de_io(guarda.erro()));
  // The file is read under both locks with the strict reader, so an I/O error stops the change
  // instead of saving the defaults over the file.
  auto atuais = ler_preferencias_estrito(pasta_estado);
  if (!atuais.ok()) return expor_erro(std::move(atuais).erro());
  // A false from the callback means no change: nothing is written and false is returned.
  if (!mudar(*atuais)) return false;
  auto r = salvar_preferencias(pasta_estado, *atuais);
  // The save happens while the guard is still held; `guarda` releases it only when the function
  // returns.
  if (!r.ok()) return std::move(r).erro();
  return true;
}

ResultadoDe<void, ErroComando> apps_automaticos_definir(const std::filesystem::path& pasta_estado,
                                                        bool ligado) {
  // The callback always reports a change, so the file is rewritten even when the value was already
  // set.
  auto r = alterar_preferencias(pasta_estado, [ligado](Preferencias& p) {
    p.apps_automaticos = ligado;
    return true;
  });
  if (!r.ok()) return std::move(r).erro();
  return {};
}

}  // namespace lirno::operacao
