// The launcher's registry values, written in their fixed order.
#include "nucleo/instalacao/registro_launcher.hpp"

#include <limits>
#include <utility>

#include "nucleo/apps/rotinas_registro.hpp"
#include "nucleo/instalacao/tipos.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/codigos_windows.hpp"

namespace lirno::instalacao {

namespace fs = std::filesystem;
using apps::gravar_numero;
using apps::gravar_texto;
using apps::juntar_chave;
using operacao::texto_do_caminho;
using plataforma::Colmeia;

namespace {

// The quotes keep a path with spaces as a single argument in the command lines built from it.
std::string entre_aspas(const fs::path& caminho) { return "\"" + texto_do_caminho(caminho) + "\""; }

// The key is opened if it exists and created if it does not, always under HKCU; the system error
// is passed through erro_de_io.
Resultado<void> abrir_ou_criar(plataforma::Registro& registro, std::string_view chave) {
  if (auto r = registro.criar_chave(Colmeia::HKCU, chave); !r.ok()) return erro_de_io(r.erro());
  return {};
}

}  // namespace

std::uint32_t tamanho_em_kb(const fs::path& arquivo) {
  // Links are followed, so the size is that of the file they point to.
  auto m = plataforma::ler_metadados(arquivo, plataforma::Ligacoes::Seguir);
  if (!m.ok()) return 0;
  // Shifting by 10 rounds down to whole KiB: 1536 bytes gives 1, and 1023 gives 0.
  const std::uint64_t kib = m->tamanho >> 10;
  if (kib > std::numeric_limits<std::uint32_t>::max())
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(kib);
}

// Seven text values are written in the array's order, then NoModify, NoRepair and EstimatedSize.
// Any failing write is returned at once, and the values after it are not written.
Resultado<void> escrever_entrada_desinstalar(plataforma::Registro& registro,
                                             const LocaisDoLauncher& locais) {
  const std::string& chave = locais.chave_desinstalar;
  const fs::path exe = executavel_instalado(locais);
  const std::string exe_entre_aspas = entre_aspas(exe);
  // This is the quoted executable followed by " --desinstalar". The quiet string appends "
  // --silencioso" to it.
  const std::string desinstalar = exe_entre_aspas + " " + std::string(kArgumentoDesinstalar);
  if (auto r = abrir_ou_criar(registro, chave); !r.ok()) return r;
  const std::pair<std::string_view, std::string> textos[] = {
      {"DisplayName", locais.nome_produto},
      {"DisplayIcon", exe_entre_aspas},
      {"DisplayVersion", std::string(kVersao)},
      {"Publisher", std::string(kPublicadorDoLauncher)},
      // Quoted like DisplayIcon, not the bare folder.
      {"InstallLocation", entre_aspas(locais.pasta)},
      {"UninstallString", desinstalar},
      {"QuietUninstallString", desinstalar + " " + std::string(kArgumentoSilencioso)},
  };
  for (const auto& [nome, texto] : textos)
    if (auto r = gravar_texto(registro, chave, nome, texto); !r.ok()) return r;
  if (auto r = gravar_numero(registro, chave, "NoModify", 1); !r.ok()) return r;
  if (auto r = gravar_numero(registro, chave, "NoRepair", 1); !r.ok()) return r;
  // EstimatedSize is 0 when the installed executable cannot be read.
  return gravar_numero(registro, chave, "EstimatedSize", tamanho_em_kb(exe));
}

Resultado<void> registrar_launcher(plataforma::Registro& registro, const LocaisDoLauncher& locais) {
  const std::string& chave = locais.chave_marca;
  if (auto r = abrir_ou_criar(registro, chave); !r.ok()) return r;
  // The path is stored without quotes, unlike the values in the Uninstall entry.
  if (auto r =
          gravar_texto(registro, chave, "Caminho", texto_do_caminho(executavel_instalado(locais)));
      !r.ok())
    return r;
  if (auto r = gravar_texto(registro, chave, "Versao", kVersao); !r.ok()) return r;
  return gravar_texto(registro, chave, "Capacidades", kCapacidades);
}

Resultado<void> registrar_protocolo(plataforma::Registro& registro,
                                    const LocaisDoLauncher& locais) {
  namespace ch = plataforma::chave;
  const std::string& chave = locais.chave_protocolo;
  const std::string exe = entre_aspas(executavel_instalado(locais));
  if (auto r = abrir_ou_criar(registro, chave); !r.ok()) return r;
  // An empty "URL Protocol" value is what marks the key to the shell as a URL protocol handler.
  if (auto r = gravar_texto(registro, chave, "URL Protocol", ""); !r.ok()) return r;
  if (auto r = gravar_texto(registro, chave, "", "URL:" + locais.nome_produto + " protocol");
      !r.ok())
    return r;
  const std::string icone = juntar_chave(chave, ch::kIconePadrao);
  if (auto r = abrir_ou_criar(registro, icone); !r.ok()) return r;
  // ",0" selects the first icon inside the executable.
  if (auto r = gravar_texto(registro, icone, "", exe + ",0"); !r.ok()) return r;
  const std::string comando = juntar_chave(chave, ch::kComandoAbrir);
  if (auto r = abrir_ou_criar(registro, comando); !r.ok()) return r;
  // The URL is passed quoted as "%1", so it reaches the launcher as one argument even if it
  // contains spaces.
  return gravar_texto(registro, comando, "", exe + " \"%1\"");
}

std::string comando_de_autoinicio(const LocaisDoLauncher& locais) {
  return entre_aspas(executavel_instalado(locais)) + " " + std::string(kArgumentoBandeja);
}

Resultado<void> definir_autoinicio(plataforma::Registro& registro, const LocaisDoLauncher& locais,
                                   bool ativo) {
  if (ativo) {
    if (auto r = abrir_ou_criar(registro, locais.chave_run); !r.ok()) return r;
    // The value is named after the product, so writing it again replaces the old command.
    return gravar_texto(registro, locais.chave_run, locais.nome_produto,
                        comando_de_autoinicio(locais));
  }
  // Switching off never creates the key; without it there is nothing to switch off.
  auto existe = registro.consultar_chave(Colmeia::HKCU, locais.chave_run);
  // A Run key that cannot be queried is treated the same as a missing one, and counts as success.
  if (!existe.ok() || !*existe) return {};
  auto r = registro.apagar_valor(Colmeia::HKCU, locais.chave_run, locais.nome_produto);
  // A missing value counts as success; any other delete error is returned.
  if (!r.ok() && !plataforma::codigo::ausente(r.erro().codigo_windows)) return erro_de_io(r.erro());
  return {};
}

bool autoinicio_ativo(const plataforma::Registro& registro, const LocaisDoLauncher& locais) {
  auto valor = apps::ler_texto(registro, locais.chave_run, locais.nome_produto);
  // This is a substring test, so arguments before or after the path still count as on, while a
  // path with different letter case counts as off.
  return valor && valor->find(texto_do_caminho(executavel_instalado(locais))) != std::string::npos;
}

}  // namespace lirno::instalacao
