// The per-app Uninstall entry: writing it in order, keeping its install date, sizing the
// version folder, and removing it with the app's associations.
#include "nucleo/apps/entrada_desinstalar.hpp"

#include <cstdio>
#include <limits>

#include "lirno/fabricante.hpp"
#include "nucleo/apps/associacoes.hpp"
#include "nucleo/apps/nome_no_registro.hpp"
#include "nucleo/apps/rotinas_registro.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/percurso.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
using operacao::texto_do_caminho;

namespace {

constexpr std::uint64_t kSegundosPorDia = 86400;

// The kept install date is reused only when it is exactly eight ASCII digits; a value with a dash,
// seven digits or none falls back to today's. Whether the digits form a real day is not checked.
bool data_valida(const std::string& t) {
  return t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos;
}

// Saturating add: when a + b would pass the largest 64-bit value the sum stays at that maximum, so
// a huge folder never reads as a small wrapped size.
std::uint64_t somar(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

}  // namespace

std::string data_de_instalacao(std::uint64_t segundos_unix) {
  // Days to the proleptic Gregorian calendar: eras of 400 years, years starting in March.
  const std::uint64_t z = segundos_unix / kSegundosPorDia + 719468;
  // Trace for 0 seconds: z = 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day
  // 1, month 1 and year 369 + 1600 + 1 = 1970, the Unix epoch's day.
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t dia = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March: 0 to 9 are March to December, and 10 and 11 are January and
  // February, which fall in the next civil year, hence the extra 1 below.
  const std::uint64_t mes = mp < 10 ? mp + 3 : mp - 9;
  const std::uint64_t ano = yoe + era * 400 + (mes <= 2 ? 1 : 0);
  // Three values of at most 20 digits each and the terminator need 61 bytes, so 64 is never
  // truncated.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04llu%02llu%02llu", static_cast<unsigned long long>(ano),
                static_cast<unsigned long long>(mes), static_cast<unsigned long long>(dia));
  return buf;
}

std::uint64_t tamanho_da_pasta(const fs::path& pasta, std::uint32_t profundidade) {
  // The top folder is depth 0, so folders down to depth 16 are listed and anything deeper adds
  // nothing.
  if (profundidade > kProfundidadeMaximaDoTamanho) return 0;
  auto entradas = plataforma::listar_entradas(pasta);
  // A folder that cannot be listed counts 0 instead of failing the whole entry.
  if (!entradas.ok()) return 0;
  std::uint64_t total = 0;
  for (const plataforma::EntradaDePasta& e : *entradas) {
    // Links are skipped whether they name a file or a folder, so the walk never leaves the version
    // folder or loops.
    if (!e.metadados || e.metadados->tipo == plataforma::TipoEntrada::Link) continue;
    if (e.metadados->tipo == plataforma::TipoEntrada::Pasta)
      total = somar(total, tamanho_da_pasta(pasta / e.nome, profundidade + 1));
    else
      total = somar(total, e.metadados->tamanho);
  }
  return total;
}

Resultado<void> registrar_desinstalacao(plataforma::Registro& registro, const Ambiente& ambiente,
                                        const EntradaDesinstalar& entrada) {
  auto n = nome_no_registro(entrada.id, ambiente.marca);
  if (!n) return Erro(TipoErro::Sistema, std::string(kTextoIdInseguro));
  // The uninstall commands run this launcher; without its path nothing is written.
  const fs::path& launcher = plataforma::caminho_do_executavel();
  if (launcher.empty())
    return erro_de_io(
        plataforma::erro_de_codigo_windows(plataforma::codigo::kArquivoNaoEncontrado));
  const std::string chave = std::string(plataforma::chave::kDesinstalar) + *n;

  std::string data;
  // Read before the key is written, so an update or repair keeps the first install date.
  if (auto existente = ler_texto(registro, chave, "InstallDate");
      existente && data_valida(*existente))
    data = *existente;
  else
    data = data_de_instalacao(agora_unix(ambiente.relogio_fixo));

  if (auto r = registro.criar_chave(plataforma::Colmeia::HKCU, chave); !r.ok())
    return erro_de_io(r.erro());
  const std::string desinstalar =
      "\"" + texto_do_caminho(launcher) + "\" --desinstalar-app " + entrada.id;
  const std::pair<std::string_view, std::string> textos[] = {
      {"DisplayName", nome_exibido(entrada.nome, ambiente.marca)},
      {"DisplayVersion", entrada.versao},
      {"Publisher", std::string(kPublicador)},
      {"DisplayIcon", "\"" + texto_do_caminho(entrada.executavel) + "\""},
      {"InstallLocation", texto_do_caminho(entrada.pasta)},
      {"InstallDate", data},
      {"URLInfoAbout", construcao::pagina_do_fabricante},
      {"UninstallString", desinstalar},
      {"QuietUninstallString", desinstalar + " --silencioso"},
  };
  for (const auto& [nome, texto] : textos)
    if (auto r = gravar_texto(registro, chave, nome, texto); !r.ok()) return r;

  // The shift turns bytes into KiB, rounding down (a folder under 1024 bytes shows 0), and the
  // value is then held to the 32-bit range the number value takes.
  const std::uint64_t kib = tamanho_da_pasta(entrada.pasta, 0) >> 10;
  const std::uint32_t tamanho = kib > std::numeric_limits<std::uint32_t>::max()
                                    ? std::numeric_limits<std::uint32_t>::max()
                                    : static_cast<std::uint32_t>(kib);
  if (auto r = gravar_numero(registro, chave, "EstimatedSize", tamanho); !r.ok()) return r;
  if (auto r = gravar_numero(registro, chave, "NoModify", 1); !r.ok()) return r;
  return gravar_numero(registro, chave, "NoRepair", 1);
}

void remover_registro_do_app(plataforma::Registro& registro, std::string_view marca,
                             std::string_view id,
                             const std::vector<std::string>& executaveis_de_outros) {
  // An id with no registry name skips only the entry's deletion; its associations are still
  // removed.
  if (auto n = nome_no_registro(id, marca))
    (void)apagar_arvore(registro, std::string(plataforma::chave::kDesinstalar) + *n);
  (void)remover_associacoes(registro, marca, id, executaveis_de_outros);
}

void remover_registro_do_app(operacao::ContextoOperacao& ctx, std::string_view id) {
  remover_registro_do_app(ctx.registro, ctx.ambiente().marca, id,
                          executaveis_de_outros_apps(ctx.estado.instalados, id));
}

}  // namespace lirno::apps
