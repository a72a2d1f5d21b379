// The folder-in-use test, starting programs, opening folders and addresses, and app links.
#include "nucleo/apps/rotinas.hpp"

#include "nucleo/catalogo/regras.hpp"
#include "plataforma/processos.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;

bool pasta_em_uso(const fs::path& pasta) { return plataforma::testar_pasta_em_uso(pasta); }

Resultado<void> iniciar_programa(const fs::path& executavel) {
  auto r = plataforma::iniciar_destacado(executavel);
  if (!r.ok()) return erro_de_io(r.erro());
  return {};
}

Resultado<void> mostrar_no_explorer(const fs::path& pasta) {
  // The folder path goes to the platform's opener as text, the same opener abrir_endereco uses for
  // web addresses.
  auto r = plataforma::abrir_com_abridor(pasta.string());
  if (!r.ok()) return erro_de_io(r.erro());
  return {};
}

Resultado<void> abrir_endereco(std::string_view endereco) {
  auto r = plataforma::abrir_com_abridor(endereco);
  if (!r.ok()) return erro_de_io(r.erro());
  return {};
}

Resultado<std::string> resolver_link(const std::optional<catalogo::Catalogo>& catalogo,
                                     const Configuracao& configuracao, std::string_view id,
                                     std::string_view nome_link) {
  // Every not-found case returns this one error with the id, so a caller cannot tell a missing app
  // from a missing presentation, link name or link.
  const Erro desconhecido(TipoErro::AppDesconhecido, std::string(id));
  if (!catalogo) return desconhecido;
  const catalogo::App* app = nullptr;
  // Linear search: when ids repeat in the catalog, the first matching app is the one used.
  for (const catalogo::App& a : catalogo->apps)
    if (a.id == id) {
      app = &a;
      break;
    }
  if (!app || !app->apresentacao) return desconhecido;
  const catalogo::Links& links = app->apresentacao->links;
  const std::optional<std::string>* link = nullptr;
  // Only these three names are recognised; any other, such as "loja", leaves link null and ends in
  // AppDesconhecido below.
  if (nome_link == "site")
    link = &links.site;
  else if (nome_link == "novidades")
    link = &links.novidades;
  else if (nome_link == "extensao")
    link = &links.extensao;
  if (!link || !link->has_value()) return desconhecido;
  // A present link is still checked against the configured domains, so the caller gets either the
  // validated text or the rule's own error.
  return catalogo::validar_link(**link, configuracao.dominios);
}

}  // namespace lirno::apps
