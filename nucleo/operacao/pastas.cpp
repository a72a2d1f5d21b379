// Where the state, staging folders and installed apps live.
#include "nucleo/operacao/pastas.hpp"

namespace lirno::operacao {

namespace fs = std::filesystem;

// Every folder hangs off a.pasta_base: Estado, Apps and Preparo. A version lives in
// Apps/<id>/versoes/<versao>.
fs::path pasta_estado(const Ambiente& a) { return a.pasta_base / "Estado"; }
fs::path pasta_apps(const Ambiente& a) { return a.pasta_base / "Apps"; }
fs::path pasta_do_app(const Ambiente& a, std::string_view id) {
  return pasta_apps(a) / std::string(id);
}
fs::path pasta_da_versao(const Ambiente& a, std::string_view id, std::string_view versao) {
  return pasta_do_app(a, id) / "versoes" / std::string(versao);
}
fs::path pasta_preparo(const Ambiente& a) { return a.pasta_base / "Preparo"; }

// The suffix is appended to the file name itself, not added as a new component: ".minisig" gives
// catalogo-ultimo.json.minisig.
fs::path caminho_catalogo_salvo(const Ambiente& a, std::string_view sufixo) {
  fs::path p = pasta_estado(a) / "catalogo-ultimo.json";
  p += std::string(sufixo);
  return p;
}

fs::path caminho_catalogo_pendente(const Ambiente& a, std::string_view sufixo) {
  fs::path p = pasta_estado(a) / "catalogo-pendente.json";
  p += std::string(sufixo);
  return p;
}

// The platform's entry wins only when it exists and actually names an executable; otherwise the
// app's own executable is used.
std::string executavel_do_pacote(std::string_view plataforma, const catalogo::App& app) {
  if (auto it = app.plataformas.find(std::string(plataforma));
      it != app.plataformas.end() && it->second.executavel)
    return *it->second.executavel;
  return app.executavel;
}

// Empty components are skipped, so "/bin//app.exe" gives pasta_versao/bin/app.exe, and an empty
// `relativo` returns pasta_versao unchanged.
fs::path executavel_na_versao(const fs::path& pasta_versao, std::string_view relativo) {
  fs::path p = pasta_versao;
  for (;;) {
    const auto barra = relativo.find('/');
    if (auto parte = relativo.substr(0, barra); !parte.empty()) p /= std::string(parte);
    if (barra == std::string_view::npos) break;
    relativo.remove_prefix(barra + 1);
  }
  return p;
}

std::string texto_do_caminho(const fs::path& caminho) { return caminho.string(); }

}  // namespace lirno::operacao
