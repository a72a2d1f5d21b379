// Assembling the built-in configuration and the well-known locations.
#include "nucleo/base/configuracao.hpp"

#include "lirno/construcao.hpp"
#include "nucleo/base/texto.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/variaveis.hpp"

namespace lirno {

namespace fs = std::filesystem;

namespace {
// Appends the Start Menu programs path to a roaming base; for example, C:\Users\x\AppData\Roaming
// gives C:\Users\x\AppData\Roaming\Microsoft\Windows\Start Menu\Programs.
fs::path menu_iniciar(const fs::path& base) {
  return base / "Microsoft" / "Windows" / "Start Menu" / "Programs";
}
}  // namespace

TextosDeConstrucao textos_embutidos() {
  // The values are listed in the member order of TextosDeConstrucao, which this brace list must
  // follow.
  return {construcao::chaves_raiz,   construcao::url_catalogo, construcao::hosts_download,
          construcao::dominios,      construcao::origens_nm,   construcao::chaves_launcher,
          construcao::emitido_minimo};
}

std::vector<std::string> ler_lista(std::string_view texto) {
  std::vector<std::string> lista;
  for (;;) {
    const auto virgula = texto.find(',');
    // substr(0, npos) takes the rest of the text for the last piece. Each piece is trimmed, and
    // empty ones are dropped, so " a, ,b," gives {"a","b"} and an empty text gives an empty list.
    std::string_view peca = aparar(texto.substr(0, virgula));
    if (!peca.empty()) lista.emplace_back(peca);
    if (virgula == std::string_view::npos) break;
    texto.remove_prefix(virgula + 1);
  }
  return lista;
}

std::map<std::string, std::string> ler_mapa(std::string_view texto) {
  std::map<std::string, std::string> mapa;
  for (const std::string& peca : ler_lista(texto)) {
    const auto igual = peca.find('=');
    if (igual == std::string::npos) continue;
    // The split is at the first '=', so "k=a=b" gives key "k" and value "a=b". A later duplicate
    // overwrites, so "k=1,k=2" keeps "2". Pieces without '=' are skipped.
    mapa.insert_or_assign(peca.substr(0, igual), peca.substr(igual + 1));
  }
  return mapa;
}

std::optional<ConfiguracaoMontada> montar_configuracao(const TextosDeConstrucao& t) {
  Configuracao c;
  c.url_catalogo = std::string(t.url_catalogo);
  c.chaves_raiz = ler_lista(t.chaves_raiz);
  c.hosts_download = ler_lista(t.hosts_download);
  c.dominios = ler_lista(t.dominios);
  // If any of the three required lists is empty, the whole configuration is unusable.
  if (c.chaves_raiz.empty() || c.hosts_download.empty() || c.dominios.empty()) return std::nullopt;
  c.origens_nm = ler_mapa(t.origens_nm);
  // A test build must never run as the real service.
  if (c.origens_nm.contains("teste") || c.url_catalogo.find("/teste/") != std::string::npos)
    return std::nullopt;
  c.plataforma = std::string(kPlataforma);
  // An empty floor is no number: it must not silently accept catalogs of any age.
  if (t.emitido_minimo.empty()) return std::nullopt;
  std::uint64_t emitido = 0;
  // Only the digits 0-9 are accepted, with no sign or spaces. For example, with emitido =
  // 1844674407370955161, d = 5 gives (UINT64_MAX-5)/10 = 1844674407370955161, which fits exactly,
  // while d = 6 gives 1844674407370955160, so it is refused.
  for (char ch : t.emitido_minimo) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(ch - '0');
    if (emitido > (UINT64_MAX - d) / 10) return std::nullopt;  // would not fit: not a usable floor
    emitido = emitido * 10 + d;
  }
  c.emitido_minimo = emitido;
  c.versao = std::string(kVersao);
  c.executavel = std::string(kExecutavel);
  // Unlike the other lists, an empty key list here does not void the configuration.
  c.chaves_launcher = ler_lista(t.chaves_launcher);
  // The environment starts with no uninstall keys. A missing or relative LOCALAPPDATA or APPDATA
  // voids the configuration.
  auto ambiente = montar_ambiente({});
  if (!ambiente.ok()) return std::nullopt;
  return ConfiguracaoMontada{std::move(c), std::move(*ambiente)};
}

Resultado<fs::path> caminho_do_ambiente(std::string_view nome) {
  auto valor = plataforma::ler_variavel(nome);
  // A missing variable and a relative path give separate error texts.
  if (!valor) return Erro(TipoErro::Sistema, std::string(nome) + " ausente");
  fs::path p(*valor);
  if (!p.is_absolute())
    return Erro(TipoErro::Sistema, std::string(nome) + " não é caminho absoluto");
  return p;
}

Resultado<Ambiente> montar_ambiente(std::map<std::string, std::string> chaves_desinstalar) {
  auto local = caminho_do_ambiente("LOCALAPPDATA");
  if (!local.ok()) return std::move(local).erro();
  auto roaming = caminho_do_ambiente("APPDATA");
  if (!roaming.ok()) return std::move(roaming).erro();
  Ambiente a;
  a.pasta_base = *local / kMarca;
  a.marca = std::string(kMarca);
  a.pasta_atalhos = menu_iniciar(*roaming) / kMarca;
  a.chaves_desinstalar = std::move(chaves_desinstalar);
  return a;
}

std::optional<LocaisDoLauncher> localizar_launcher() {
  LocaisDoLauncher l;
  l.nome_produto = std::string(kNomeProduto);
  auto local = plataforma::ler_variavel("LOCALAPPDATA");
  // Each missing variable or registry key returns nullopt with no reason attached.
  if (!local) return std::nullopt;
  l.pasta = fs::path(*local) / l.nome_produto;
  auto roaming = plataforma::ler_variavel("APPDATA");
  if (!roaming) return std::nullopt;
  l.pasta_programas = menu_iniciar(*roaming);

  using plataforma::chave::kShellFolders;
  const auto registro = plataforma::Registro::do_usuario();
  // The Shell Folders key must exist, even though its Desktop value may be missing or unusable.
  if (!registro.chave_existe(plataforma::Colmeia::HKCU, kShellFolders)) return std::nullopt;
  auto desktop = registro.ler_valor(plataforma::Colmeia::HKCU, kShellFolders, "Desktop");
  // The value is used only if it is a string type and not blank after trimming. Otherwise
  // USERPROFILE\Desktop is the fallback.
  if (desktop.ok() &&
      (desktop->tipo == plataforma::TipoValor::Sz ||
       desktop->tipo == plataforma::TipoValor::ExpandSz) &&
      !aparar(desktop->texto).empty()) {
    l.pasta_area_de_trabalho = desktop->texto;
  } else {
    auto perfil = plataforma::ler_variavel("USERPROFILE");
    if (!perfil) return std::nullopt;
    l.pasta_area_de_trabalho = fs::path(*perfil) / "Desktop";
  }
  // Each registry key name is a fixed prefix from plataforma::chave, followed by the product name
  // or the deep-link scheme.
  l.chave_desinstalar = std::string(plataforma::chave::kDesinstalar) + l.nome_produto;
  l.chave_protocolo = std::string(plataforma::chave::kClasses) + std::string(kEsquemaDeepLink);
  l.chave_marca = std::string(plataforma::chave::kMarca) + l.nome_produto;
  l.chave_run = std::string(plataforma::chave::kRun);
  l.registrar_protocolo = true;
  return l;
}

bool exe_esta_na_pasta(const fs::path& pasta, const fs::path& exe) {
  // Both sides are canonicalized before the comparison. Any failure to resolve them counts as not
  // in the folder.
  auto exe_canonico = plataforma::caminho_canonico(exe);
  if (!exe_canonico.ok()) return false;
  fs::path dono = exe_canonico->parent_path();
  // A root path is its own parent and is refused. Only the direct parent is compared, so an
  // executable in a subfolder of pasta gives false.
  if (dono.empty() || dono == *exe_canonico) return false;
  auto pasta_canonica = plataforma::caminho_canonico(pasta);
  if (!pasta_canonica.ok()) return false;
  return dono == *pasta_canonica;
}

}  // namespace lirno
