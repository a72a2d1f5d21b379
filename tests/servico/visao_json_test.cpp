// Tests: the view's JSON writer against the view fixtures that the page tests draw
// (tests/dados/visoes), so that the pages are tested on exactly what the backend writes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nucleo/servico/fachada.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

const fs::path kPasta = fs::path(LIRNO_DADOS_TESTE) / "visoes";

Json ler_fixture(const fs::path& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return Json::parse(s.str());
}

template <class T>
std::optional<T> opcional(const Json& j, const char* chave) {
  const Json& v = j.at(chave);
  if (v.is_null()) return std::nullopt;
  return v.get<T>();
}

// Reads a fixture into the view by key name: a key that the writer does not write, or one
// that is missing, makes the written text differ from the fixture.
Linha linha_de(const Json& j) {
  Linha l;
  l.id = j.at("id").get<std::string>();
  l.nome = j.at("nome").get<std::string>();
  l.tipo = j.at("tipo").get<std::string>();
  l.descricao = opcional<std::string>(j, "descricao");
  l.instalada = opcional<std::string>(j, "instalada");
  l.disponivel = j.at("disponivel").get<std::string>();
  l.pode_instalar = j.at("pode_instalar").get<bool>();
  l.pode_atualizar = j.at("pode_atualizar").get<bool>();
  l.pode_abrir = j.at("pode_abrir").get<bool>();
  l.em_uso = j.at("em_uso").get<bool>();
  l.atualizacao_necessaria = j.at("atualizacao_necessaria").get<bool>();
  l.desabilitado = j.at("desabilitado").get<bool>();
  l.adotado = j.at("adotado").get<bool>();
  l.verificado = j.at("verificado").get<bool>();
  l.login = j.at("login").get<bool>();
  l.lancado_em = opcional<std::uint64_t>(j, "lancado_em");
  l.tamanho_download = opcional<std::uint64_t>(j, "tamanho_download");
  for (const Json& r : j.at("recursos"))
    l.recursos.push_back({r.at("titulo").get<std::string>(), r.at("texto").get<std::string>()});
  l.novidades = j.at("novidades").get<std::vector<std::string>>();
  l.tem_site = j.at("tem_site").get<bool>();
  l.tem_novidades = j.at("tem_novidades").get<bool>();
  l.tem_extensao = j.at("tem_extensao").get<bool>();
  l.indisponivel = j.at("indisponivel").get<bool>();
  l.imagens = j.at("imagens").get<std::uint64_t>();
  return l;
}

Visao visao_de(const Json& j) {
  Visao v;
  v.status = j.at("status").get<std::string>();
  v.recuperado = j.at("recuperado").get<bool>();
  v.numero = j.at("numero").get<std::uint64_t>();
  v.versao_launcher = j.at("versao_launcher").get<std::string>();
  v.launcher_novo = opcional<std::string>(j, "launcher_novo");
  v.launcher_auto = j.at("launcher_auto").get<bool>();
  v.launcher_necessario = j.at("launcher_necessario").get<bool>();
  v.apps_automaticos = j.at("apps_automaticos").get<bool>();
  v.bandeja = j.at("bandeja").get<bool>();
  for (const Json& l : j.at("linhas")) v.linhas.push_back(linha_de(l));
  for (const Json& a : j.at("avisos"))
    v.avisos.push_back({a.at("id").get<std::string>(), a.at("codigo").get<std::string>()});
  v.demo = j.at("demo").get<bool>();
  v.build_teste_origem = j.at("build_teste_origem").get<bool>();
  v.erro_lista = opcional<std::string>(j, "erro_lista");
  v.verificada_em = opcional<std::uint64_t>(j, "verificada_em");
  v.emitido_em = opcional<std::uint64_t>(j, "emitido_em");
  v.valido_ate = opcional<std::uint64_t>(j, "valido_ate");
  return v;
}

TEST(VisaoJson, AVisaoDoServicoNaoConfiguradoEhAFixture) {
  NaoConfigurado stub;
  const auto v = stub.visao(false);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(visao_para_json(*v), ler_fixture(kPasta / "nao_configurado.json").dump());
}

// Every fixture is a view as the writer writes it: every key, in its order, of its type.
TEST(VisaoJson, CadaFixtureEhOTextoDoEscritor) {
  std::size_t lidas = 0;
  for (const auto& entrada : fs::directory_iterator(kPasta)) {
    if (entrada.path().extension() != ".json") continue;
    const Json fixture = ler_fixture(entrada.path());
    try {
      EXPECT_EQ(visao_para_json(visao_de(fixture)), fixture.dump()) << entrada.path();
    } catch (const Json::exception& e) {
      ADD_FAILURE() << entrada.path() << ": " << e.what();
    }
    ++lidas;
  }
  EXPECT_GE(lidas, 2u);
}

TEST(VisaoJson, OLeitorDaFixturePegaChaveFaltandoOuForaDeOrdem) {
  Json fixture = ler_fixture(kPasta / "catalogo.json");
  Json sem = fixture;
  sem["linhas"][0].erase("verificado");
  EXPECT_THROW(visao_de(sem), Json::exception);
  // Swapping two keys keeps every value but no longer matches the writer's order.
  Json trocada = Json::object();
  for (auto it = fixture.begin(); it != fixture.end(); ++it)
    if (it.key() != "status") trocada[it.key()] = it.value();
  trocada["status"] = fixture["status"];
  EXPECT_NE(visao_para_json(visao_de(trocada)), trocada.dump());
}

}  // namespace
}  // namespace lirno::servico
