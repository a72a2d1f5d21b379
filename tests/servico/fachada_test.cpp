// Tests: the stub service's answers.
#include <gtest/gtest.h>

#include "nucleo/servico/fachada.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;

// The error of a command's result, or nothing when it succeeded.
template <class R>
std::optional<ErroComando> erro_de(R r) {
  // Returns the error wrapped in an optional, so each refusal can be compared directly with the
  // expected error.
  return r.ok() ? std::nullopt : std::optional(r.erro());
}

// The stub is driven through a Fachada reference, so every call goes through the interface. Each
// command must refuse with nao-configurado, and nothing may be written under the test
// environment's root.
TEST(NaoConfigurado, RespondeCadaOperacaoSemTocarEmNada) {
  teste::AmbienteDeTeste amb;
  NaoConfigurado stub;
  Fachada& f = stub;

  auto v = f.visao(true);
  ASSERT_TRUE(v.ok());
  // The view succeeds with a default Visao except for status and erro_lista.
  Visao esperada;
  esperada.status = "sem-lista";
  esperada.erro_lista = "nao-configurado";
  EXPECT_EQ(*v, esperada);
  // The serialized view fixes every field's name and order, with null for launcher_novo and for
  // the three dates.
  EXPECT_EQ(
      visao_para_json(*v),
      R"({"status":"sem-lista","recuperado":false,"numero":0,"versao_launcher":"","launcher_novo":null,)"
      R"("launcher_auto":false,"launcher_necessario":false,"apps_automaticos":false,"bandeja":false,)"
      R"("linhas":[],"avisos":[],"demo":false,"build_teste_origem":false,"erro_lista":"nao-configurado",)"
      R"("verificada_em":null,"emitido_em":null,"valido_ate":null})");

  // Each refusal must equal this exact error, whose second field is empty.
  const ErroComando nc{"nao-configurado", {}};
  const std::string id = "editor";
  const std::vector<std::pair<const char*, std::function<std::optional<ErroComando>()>>> recusas = {
      {"instalar", [&] { return erro_de(f.instalar(id, {"a"})); }},
      {"atualizar", [&] { return erro_de(f.atualizar(id)); }},
      {"abrir", [&] { return erro_de(f.abrir(id)); }},
      {"reparar", [&] { return erro_de(f.reparar(id)); }},
      {"desinstalar", [&] { return erro_de(f.desinstalar(id)); }},
      {"remover_todos", [&] { return erro_de(f.remover_todos()); }},
      {"abrir_instalador", [&] { return erro_de(f.abrir_instalador(id)); }},
      {"atualizar_todos", [&] { return erro_de(f.atualizar_todos()); }},
      {"ver_link", [&] { return erro_de(f.ver_link(id, "site")); }},
      {"abrir_link", [&] { return erro_de(f.abrir_link(id, "site")); }},
      {"mostrar_pasta", [&] { return erro_de(f.mostrar_pasta(id)); }},
      {"preparar_troca", [&] { return erro_de(f.preparar_troca()); }},
      {"confirmar_troca",
       [&] { return erro_de(f.confirmar_troca("1.0.1", std::string(32, 'a'), "1.0.0")); }},
      {"verificar_troca_na_partida",
       [&] { return erro_de(f.verificar_troca_na_partida("/x", "1.0.0")); }},
      {"preparar_launcher", [&] { return erro_de(f.preparar_launcher()); }},
      {"verificar_para_bandeja", [&] { return erro_de(f.verificar_para_bandeja()); }},
      {"apps_automaticos_definir", [&] { return erro_de(f.apps_automaticos_definir(true)); }},
      {"abrir_pasta_do_registro", [&] { return erro_de(f.abrir_pasta_do_registro()); }},
  };
  // The count guards the table: adding or dropping a command without updating the count fails
  // here.
  EXPECT_EQ(recusas.size(), 18u);  // slots 1 to 17 and 20
  for (const auto& [nome, chamar] : recusas) EXPECT_EQ(chamar(), nc) << nome;

  // A recorded launcher failure is not kept: the last failure reason stays empty and the log text
  // is empty.
  f.registrar_falha_do_launcher(Erro(TipoErro::Rede, "x"));
  EXPECT_EQ(f.motivo_da_ultima_falha(), std::nullopt);
  EXPECT_EQ(f.texto_do_registro(), "");
  bool chamado = false;
  // The combined update-and-open call ends in Falhou with nao-configurado and never reports a
  // stage to its callback.
  auto fim =
      f.atualizar_e_abrir(id, std::chrono::seconds(120), [&](EstagioMini) { chamado = true; });
  EXPECT_EQ(fim, (FimMini{FimMini::Falhou{"nao-configurado", "", false}}));
  EXPECT_FALSE(chamado);
  // Nothing was written anywhere.
  EXPECT_TRUE(fs::is_empty(amb.raiz()));
}

}  // namespace
}  // namespace lirno::servico
