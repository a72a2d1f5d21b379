// Test catalogs, signed by the test keys, root-signed or delegated.
#include "tests/apoio/catalogo_teste.hpp"

namespace lirno::teste {

// A function-local static is built once, on the first call, and construction is thread-safe. Seeds
// 1 to 4 give four distinct keys that stay the same across calls and runs.
const ChaveTeste& chave_raiz() {
  static const ChaveTeste c = chave_de_teste(1);
  return c;
}
const ChaveTeste& chave_delegada() {
  static const ChaveTeste c = chave_de_teste(2);
  return c;
}
const ChaveTeste& chave_estranha() {
  static const ChaveTeste c = chave_de_teste(3);
  return c;
}
const ChaveTeste& chave_do_app() {
  static const ChaveTeste c = chave_de_teste(4);
  return c;
}

// The root list holds only the root key, and the launcher key list holds only the app key. The
// issue-time floor here is below kEmitido (1793777148 < 1800000000).
Configuracao configuracao_de_teste() {
  Configuracao c;
  c.chaves_raiz = {chave_raiz().publica_base64};
  c.url_catalogo = std::string("https://") + kHost + "/catalogo.json";
  c.hosts_download = {kHost};
  c.dominios = {kDominio};
  c.plataforma = std::string(kPlataforma);
  c.versao = std::string(kVersao);
  c.executavel = std::string(kExecutavel);
  c.chaves_launcher = {chave_do_app().publica_base64};
  c.origens_nm = {{"loja", "chrome-extension://okbmapncheljfgidobpkncmaeohgfbla/"}};
  // The floor sits below kEmitido and the certificate's default issue time (1793777148 <
  // 1799913600 < 1800000000).
  c.emitido_minimo = 1793777148;
  return c;
}

// The hashes are 64-character strings of one repeated hex letter, and the signature is a fixed
// short text, so the package entry is not tied to any real file.
Json pacote_de_teste(const std::string& nome) {
  return Json{{"url", std::string("https://") + kHost + "/pacotes/" + nome},
              {"sha256", std::string(64, 'a')},
              {"tamanho", 1000},
              {"tamanho_descompactado", 4000},
              {"sha256_executavel", std::string(64, 'b')},
              {"assinatura", "untrusted comment: x\nRWQ=\ntrusted comment: x\nAA==\n"}};
}

// The package is listed only under "windows-x86_64" and named "<id>-1.2.0.zip". The app names
// chave_do_app as its key, which is also the configuration's launcher key.
Json app_de_teste(const std::string& id, const std::string& nome) {
  return Json{
      {"id", id},
      {"nome", nome},
      {"tipo", "app"},
      {"versao", "1.2.0"},
      {"versao_minima", "1.0.0"},
      {"chave_publica", chave_do_app().publica_base64},
      {"executavel", id + ".exe"},
      {"atalho", true},
      {"requer", Json::array()},
      {"plataformas", Json{{"windows-x86_64", pacote_de_teste(id + "-1.2.0.zip")}}},
      {"apresentacao",
       Json{{"descricao", "Um editor de textos."},
            {"recursos",
             Json::array({Json{{"titulo", "Rápido"}, {"texto", "Abre em um instante."}}})},
            {"novidades", Json::array({"Correções."})},
            {"novidades_versao", "1.2.0"},
            {"lancado_em", 1700000000},
            {"imagens", Json::array({Json{{"url", std::string("https://") + kHost + "/img/1.png"},
                                          {"sha256", std::string(64, 'c')},
                                          {"tamanho", 1000},
                                          {"alt", "Tela principal"}}})},
            {"links", Json{{"site", std::string("https://") + kDominio + "/editor"}}}}},
  };
}

// Starts from an app entry, then changes its type, drops the presentation and adds a
// native-messaging registration. That registration names the origin "loja", which
// configuracao_de_teste defines.
Json componente_de_teste(const std::string& id, const std::string& nome) {
  Json c = app_de_teste(id, nome);
  c["tipo"] = "componente-nativo";
  c["atalho"] = false;
  c.erase("apresentacao");
  c["registro_nm"] = Json{{"origens", Json::array({"loja"})}};
  return c;
}

// The editor requires "assinador", the default component id, so the dependency is found in the
// same catalog. The default validity is seven days from kEmitido.
Json catalogo_de_teste(std::uint64_t numero, std::uint64_t emitido, std::uint64_t valido_ate) {
  Json editor = app_de_teste();
  editor["requer"] = Json::array({"assinador"});
  return Json{
      {"esquema", 1},
      {"numero", numero},
      {"emitido_em", emitido},
      {"valido_ate", valido_ate},
      {"launcher",
       Json{{"versao", "1.0.0"},
            {"versao_minima", "0.1.0"},
            {"plataformas", Json{{"windows-x86_64", pacote_de_teste("lnlauncher-1.0.0.zip")}}}}},
      {"apps", Json::array({editor, componente_de_teste()})},
  };
}

// Delegates to chave_delegada. The defaults, serial 1, numbers 1 to 1000 and validity from
// kEmitido − 1 day to kEmitido + 60 days, include the default catalog's number 10 and its issue
// time.
Json certificado_de_teste(std::uint64_t serie, std::uint64_t emitido, std::uint64_t valido_ate,
                          std::uint64_t numero_minimo, std::uint64_t numero_maximo) {
  return Json{{"esquema", 1},
              {"serie", serie},
              {"chave_publica", chave_delegada().publica_base64},
              {"emitido_em", emitido},
              {"valido_ate", valido_ate},
              {"numero_minimo", numero_minimo},
              {"numero_maximo", numero_maximo}};
}

CatalogoAssinado assinado_pela_raiz(const Json& catalogo, const std::string& comentario,
                                    const ChaveTeste& chave) {
  CatalogoAssinado a;
  // ordered_json keeps key order and dump(2) indents by two, so the text is reproducible. The
  // signature covers exactly these bytes, so a test must serve `a.catalogo` unchanged.
  a.catalogo = catalogo.dump(2);
  a.assinatura = assinar(chave, a.catalogo, comentario);
  return a;
}

CatalogoAssinado assinado_por_delegacao(const Json& catalogo, const Json& certificado,
                                        const std::string& comentario,
                                        const std::string& comentario_certificado) {
  CatalogoAssinado a;
  // The catalog is signed by the delegated key. The certificate is dumped compact and signed by
  // the root key under its own trusted comment, and only this path fills the two optional fields.
  a.catalogo = catalogo.dump(2);
  a.assinatura = assinar(chave_delegada(), a.catalogo, comentario);
  a.certificado = certificado.dump();
  a.assinatura_certificado = assinar(chave_raiz(), *a.certificado, comentario_certificado);
  return a;
}

}  // namespace lirno::teste
